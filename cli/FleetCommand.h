// quorinmet-cli fleet: every station the broker hears of, as a table redrawn in place on a
// terminal, or a JSON line per change of a station's row otherwise.
#pragma once

#include "cli/ExitCodes.h"
#include "fleet/FleetSettings.h"

// Watches the broker until SIGINT or SIGTERM (then kExitDone); kExitNoBroker, told in one
// sentence, when it cannot be reached or refuses the login. json: JSON lines even on a terminal.
ExitCode watchFleet(const FleetSettings& settings, bool json);
