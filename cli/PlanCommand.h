// plan: a test plan run unattended, its progress and its verdict.
#pragma once

#include <string>

#include "cli/CliOptions.h"
#include "cli/ExitCodes.h"

class Session;

// The plan file's bytes (options.Arguments[0]), read before the port is opened: a file that is
// missing, too large or no regular file is told at once, exit kExitFileError.
ExitCode readPlanFile(const CliOptions& options, std::string& bytes);

// Checks the plan's bytes over the started session's table, runs it (or resumes the newest
// unfinished run of it in the output folder), shows its progress, ends it through the safe stop
// on a signal, and gives the exit code of how it ended.
ExitCode runPlan(Session& session, const CliOptions& options, const std::string& bytes);
