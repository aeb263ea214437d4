// The three measurement runs, one name for each wherever a run is started or watched.
#pragma once

enum class RunKind { AmbientRes, CurrentVoltage, Transient };
