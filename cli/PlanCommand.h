// plan: a test plan run unattended, its progress and its verdict.
#pragma once

#include "cli/CliOptions.h"
#include "cli/ExitCodes.h"

class Session;

// Reads the plan (options.Arguments[0]) over the started session's table, runs it (or resumes
// the newest unfinished run of it in the output folder), shows its progress, ends it through
// the safe stop on a signal, and gives the exit code of how it ended.
ExitCode runPlan(Session& session, const CliOptions& options);
