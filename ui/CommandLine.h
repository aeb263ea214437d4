// The window program's own options, read before the application object (and a display) exists.
#pragma once

#include <string>

#include "platform/Log.h"

struct WindowOptions {
    bool Help = false;
    bool Version = false;
    // Started from the desktop entry: result files go to the documents folder's QuorinMet/.
    bool ResultsInDocuments = false;
    // What the log file takes, and the instrument's profile (empty: none).
    platform::LogLevel LogLevel = platform::LogLevel::Info;
    std::string Profile;
    // Qt's -platform value, empty when not given.
    std::string Platform;
    // Why the command line is refused ("--profile: ..."), empty when it is not.
    std::string Error;
};

// Our options among argv; everything else is left to Qt (-platform, -style, ...).
WindowOptions parseWindowOptions(int argc, const char* const* argv);

// The text --help prints.
std::string windowUsage(const std::string& version);

// A window's title with the profile the program runs for: "QuorinMet - lab2"; the title alone
// without a profile.
std::string titleWithProfile(const std::string& title);
