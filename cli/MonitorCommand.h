// monitor: the link's lines on stdout until interrupted.
#pragma once

#include <string>

#include "cli/ExitCodes.h"

// Prints every line sent and received in the traffic view's form (only those naming filter,
// when given) until SIGINT or SIGTERM; then kExitDone.
ExitCode monitorTraffic(const std::string& filter, bool wallClock);
