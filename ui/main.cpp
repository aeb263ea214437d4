// Program entry: the options, the settings, the window and the event loop.
#include <unistd.h>

#include <clocale>
#include <cstdio>

#include "control/Session.h"
#include "platform/FileLocations.h"
#include "platform/FileSizeSignal.h"
#include "store/SettingsFile.h"
#include "ui/CommandLine.h"
#include "ui/ErrorBox.h"
#include "ui/QuorinMetApplication.h"
#include "ui/SignalCloser.h"
#include "ui/UnitQuorinMetMain.h"

int main(int argc, char** argv) {
    // Answered before the application object exists, so no display is needed.
    const WindowOptions options = parseWindowOptions(argc, argv);
    if (options.Help) {
        std::fputs(windowUsage(QUORINMET_VERSION).c_str(), stdout);
        return 0;
    }
    if (options.Version) {
        std::puts("quorinmet " QUORINMET_VERSION);
        return 0;
    }
    // Without a folder for the settings there is nothing to start with.
    const std::string noFolder = platform::writableFolderProblem();
    if (!noFolder.empty()) {
        std::fprintf(stderr, "quorinmet: %s\n", noFolder.c_str());
        return 1;
    }
    if (options.ResultsInDocuments) {
        std::string problem;
        const std::string results = platform::documentsResultsFolder(problem);
        if (!problem.empty())
            std::fprintf(stderr, "quorinmet: %s\n", problem.c_str());
        else if (chdir(results.c_str()) != 0)
            std::perror(results.c_str());
    }

    QuorinMetApplication application(argc, argv);
    // QApplication has taken the user's locale; numbers in files and on the wire use ".".
    std::setlocale(LC_NUMERIC, "C");
    platform::ignoreFileSizeSignal();
    // The records start afresh with the session, before the settings file is read into them.
    Session session;
    const std::string settingsInUse = OpenSettingsFile();
    if (!settingsInUse.empty())
        std::fprintf(stderr, "%s\n", settingsInUse.c_str());

    TForm1 window(session);
    const SignalCloser closer(&window);
    window.show();
    if (!settingsInUse.empty())
        showErrorBox(QString::fromLocal8Bit(settingsInUse.c_str()));
    const int result = application.exec();
    return result != 0 ? result : closer.exitCode();
}
