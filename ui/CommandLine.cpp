// Reading --help, --version, --results-in-documents, --log-level, --profile and Qt's -platform.
#include "ui/CommandLine.h"

#include <cstring>
#include <functional>

#include "platform/Profile.h"

namespace {

// The value of an option given as "--name VALUE" or "--name=VALUE" at argv[i] (i moves past
// it), checked by problemOf. False when argv[i] is not that option; a missing or refused
// value sets the options' Error.
bool takeValue(int argc, const char* const* argv, int& i, const char* name,
               const std::function<std::string(const std::string&)>& problemOf,
               WindowOptions& options, std::string& value) {
    const size_t length = std::strlen(name);
    const char* argument = argv[i];
    // Compares only the first length characters, so what follows the name decides below which form
    // was used, if any.
    if (std::strncmp(argument, name, length) != 0)
        return false;
    // For "--profile=lab" the name has 9 characters, argument[9] is '=' and the value starts at
    // 10. An empty value after '=' still goes to problemOf.
    if (argument[length] == '=') {
        value = argument + length + 1;
    } else if (argument[length] != '\0') {
        // A longer word such as "--profiles" only begins like the option and is left for the other
        // checks.
        return false;
    } else if (i + 1 < argc) {
        // The next argument is taken whatever it looks like: in "--profile --help" the value is
        // "--help" and the help is not requested.
        value = argv[++i];
    } else {
        options.Error = std::string(name) + " needs a value";
        return true;
    }
    // The first problem found is kept when a later value is refused as well. The refused text
    // still stands in value, so Error has to be looked at before the value is used.
    if (const std::string problem = problemOf(value); !problem.empty() && options.Error.empty())
        options.Error = std::string(name) + ": " + problem;
    return true;
}

}  // namespace

WindowOptions parseWindowOptions(int argc, const char* const* argv) {
    // Starts from the defaults, and argv is only read: an argument that matches nothing here is
    // passed over without an error, which leaves Qt's options to Qt.
    WindowOptions options;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        std::string level;
        if (takeValue(argc, argv, i, "--profile", platform::profileNameProblem, options,
                      options.Profile))
            continue;
        if (takeValue(argc, argv, i, "--log-level", platform::logLevelProblem, options, level)) {
            // A missing or unknown level gives no value here, and LogLevel keeps what it had; the
            // reason is already in Error.
            options.LogLevel = platform::logLevelNamed(level).value_or(options.LogLevel);
            continue;
        }
        // Qt's own option, which Qt reads with one dash or two; the display check needs it.
        if ((std::strcmp(argument, "-platform") == 0 || std::strcmp(argument, "--platform") == 0) &&
            i + 1 < argc) {
            // Stepping over the value keeps it from being read as an option of its own. Without a
            // following argument the option is passed over here.
            options.Platform = argv[++i];
            continue;
        }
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
           "Usage: quorinmet [OPTION]... [QT OPTION]...\n"
           "\n"
           "  --results-in-documents  write result files into QuorinMet/ in the documents\n"
           "                          folder (~/Documents/QuorinMet), created on first use;\n"
           "                          the desktop entry starts the program with it. Without\n"
           "                          it, result files go to the current folder.\n"
           "  --profile NAME          one instrument of several: its own settings file and\n"
           "                          ports/ in profiles/NAME/ of the folder below, its\n"
           "                          results in the documents folder's QuorinMet/NAME/,\n"
           "                          its name in the title. NAME: 1 to 64 letters, digits,\n"
           "                          '-', '_' or '.', not starting with '.'.\n"
           "  --log-level LEVEL       what the log file takes: off, error, warning, info\n"
           "                          (the default), debug or trace (every line of the\n"
           "                          link); the file is quorinmet.log in\n"
           "                          $XDG_STATE_HOME/quorinmet/ (~/.local/state/quorinmet/)\n"
           "                          or its profiles/NAME/.\n"
           "  --help, -h              print this text and exit\n"
           "  --version               print the version and exit\n"
           "\n"
           "Qt's own options (-platform NAME, -style NAME, ...) are passed on to Qt.\n"
           "Without a display (DISPLAY or WAYLAND_DISPLAY) the window does not start;\n"
           "quorinmet-cli works without one.\n"
           "\n"
           "The settings file quorinmet.ini, the default data set file quorinmet.dsf and the\n"
           "port links ports/COM<n> live beside the program when its folder is writable and\n"
           "it is not installed, else in $XDG_CONFIG_HOME/quorinmet/ (~/.config/quorinmet/).\n"
           "The Config page shows the paths in use.\n";
}

// With a profile "lab" the title "QuorinMet" becomes "QuorinMet - lab"; without one it stays as it
// is. ProfileName is read at the call, so it has to be set before a title is made.
std::string titleWithProfile(const std::string& title) {
    return platform::ProfileName.empty() ? title : title + " - " + platform::ProfileName;
}
