// monitor: the link's lines on stdout until interrupted.
#pragma once

#include <string>

#include "cli/ExitCodes.h"
#include "control/Session.h"

// Prints every line sent and received in the traffic view's form (only those naming filter,
// when given) until SIGINT or SIGTERM, or until stdout takes no more; then kExitDone. With json
// each line is a JSON object, and the end one more, with "exit".
ExitCode monitorTraffic(const Session& session, const std::string& filter, bool wallClock,
                        bool json);
