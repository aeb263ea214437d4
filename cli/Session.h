// Bringing the controller up for one command: the port, the data set, the output folder, and a
// first answer from the instrument.
#pragma once

#include <string>

#include "cli/CliOptions.h"
#include "cli/ExitCodes.h"
#include "control/Session.h"

// Opens the window's settings file (quorinmet.ini in the program's writable folder: beside the
// program, or ~/.config/quorinmet/ when installed) and reads it. kExitFileError, told, when
// there is no such folder (no home).
ExitCode openSharedSettings();

// Moves into the folder; kExitFileError, told, when that fails or no file can be made there.
ExitCode enterOutputFolder(const std::string& folder);

// The port the command line names (--device, --port) instead of the settings file's.
void choosePort(const CliOptions& options);

// With a profile and no --out, a command that writes result files (or recovers them) works in
// the profile's own results folder; kExitFileError, told, when there is none.
ExitCode chooseProfileResults(CliOptions& options);

// Checks the data set file and the output folder (and moves there), runs the
// first cycle (the start-up) and loads the data set. With waitForAnswer it then cycles until the
// instrument has sent a line. kExitDone when all went well; otherwise the failure is told.
ExitCode startSession(Session& session, const CliOptions& options, bool waitForAnswer);

// Saves the settings (the record index of the files written) and closes the port.
void endSession();
