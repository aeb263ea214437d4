// The three measurement runs, one name for each wherever a run is started or watched.
#pragma once

enum class RunKind { AmbientRes, CurrentVoltage, Transient };

// "ambient", "cv" or "transient": the run's name on the command line, in the figures file and
// in the run catalogue.
const char* runKindName(RunKind run);
