// Reading --help, --version and --results-in-documents.
#include "ui/CommandLine.h"

#include <cstring>

WindowOptions parseWindowOptions(int argc, const char* const* argv) {
    WindowOptions options;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0)
            options.Help = true;
        else if (std::strcmp(argument, "--version") == 0)
            options.Version = true;
        else if (std::strcmp(argument, "--results-in-documents") == 0)
            options.ResultsInDocuments = true;
    }
    return options;
}

std::string windowUsage(const std::string& version) {
    return "QuorinMet " + version +
           ", host program for a heater-driving measurement instrument on a serial line.\n"
           "\n"
           "Usage: quorinmet [--results-in-documents] [Qt options]\n"
           "\n"
           "  --results-in-documents  write result files into QuorinMet/ in the documents\n"
           "                          folder (~/Documents/QuorinMet), created on first use;\n"
           "                          the desktop entry starts the program with it. Without\n"
           "                          it, result files go to the current folder.\n"
           "  --help, -h              print this text and exit\n"
           "  --version               print the version and exit\n"
           "\n"
           "The settings file quorinmet.ini, the default data set file quorinmet.dsf and the\n"
           "port links ports/COM<n> live beside the program when its folder is writable and\n"
           "it is not installed, else in $XDG_CONFIG_HOME/quorinmet/ (~/.config/quorinmet/).\n"
           "The Config page shows the paths in use.\n";
}
