// ambient, cv and transient: one measurement run from start to its result file.
#pragma once

#include "cli/CliOptions.h"
#include "cli/ExitCodes.h"

class Session;

// Starts the run on the started session, shows its progress, handles an interrupt like the Stop
// button (the result file keeps the samples so far), prints the result file's path (and with
// json a summary) and gives the exit code of how it ended.
ExitCode runMeasurement(Session& session, const CliOptions& options);
