// `recover`: result files made of the run journals a killed run left behind.
#pragma once

#include "cli/ExitCodes.h"

// Turns every journal no running program holds, in the working folder and the program's data
// folder, into a result file in the working folder, printing each file's full path (with json
// one JSON object). kExitFileError when one could not be made.
ExitCode recoverJournals(bool json);
