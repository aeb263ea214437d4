// The window program's own options, read before the application object (and a display) exists.
#pragma once

#include <string>

struct WindowOptions {
    bool Help = false;
    bool Version = false;
    // Started from the desktop entry: result files go to the documents folder's QuorinMet/.
    bool ResultsInDocuments = false;
};

// Our options among argv; everything else is left to Qt (-platform, -style, ...).
WindowOptions parseWindowOptions(int argc, const char* const* argv);

// The text --help prints.
std::string windowUsage(const std::string& version);
