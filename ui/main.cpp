// Program entry: the options, the settings, the window and the event loop.
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "control/CatalogueFollowing.h"
#include "control/ProgramLog.h"
#include "control/Session.h"
#include "fleet/FleetPublishing.h"
#include "platform/FileLocations.h"
#include "platform/FileSizeSignal.h"
#include "platform/Profile.h"
#include "records/Settings.h"
#include "store/SettingsFile.h"
#include "ui/CommandLine.h"
#include "ui/DisplayCheck.h"
#include "ui/ErrorBox.h"
#include "ui/QuorinMetApplication.h"
#include "ui/SignalCloser.h"
#include "ui/UnitQuorinMetMain.h"

namespace {

// A refused command line, as the command line program's.
constexpr int kExitBadArguments = 2;

}  // namespace

int main(int argc, char** argv) {
    // Answered before the application object exists, so no display is needed.
    const WindowOptions options = parseWindowOptions(argc, argv);
    if (!options.Error.empty()) {
        std::fprintf(stderr, "quorinmet: %s\n", options.Error.c_str());
        return kExitBadArguments;
    }
    if (options.Help) {
        std::fputs(windowUsage(QUORINMET_VERSION).c_str(), stdout);
        return 0;
    }
    if (options.Version) {
        std::puts("quorinmet " QUORINMET_VERSION);
        return 0;
    }
    // Told before anything is opened: without a display Qt would abort in the application
    // object, and the window opens the port as it is built.
    const std::string noDisplay = missingDisplayProblem(options.Platform);
    if (!noDisplay.empty()) {
        std::fprintf(stderr, "quorinmet: %s\n", noDisplay.c_str());
        return kExitNoDisplay;
    }
    // Every folder the program names is the profile's from here on.
    platform::ProfileName = options.Profile;
    ProgramLog log("quorinmet", options.LogLevel);
    if (!log.problem().empty())
        std::fprintf(stderr, "quorinmet: %s\n", log.problem().c_str());
    // Without a folder for the settings there is nothing to start with.
    const std::string noFolder = platform::writableFolderProblem();
    if (!noFolder.empty()) {
        std::fprintf(stderr, "quorinmet: %s\n", noFolder.c_str());
        log.exiting(1);
        return 1;
    }
    // A profile's results have a folder of their own.
    if (options.ResultsInDocuments || !options.Profile.empty()) {
        std::string problem;
        const std::string results = platform::documentsResultsFolder(problem);
        if (!problem.empty())
            std::fprintf(stderr, "quorinmet: %s\n", problem.c_str());
        else if (chdir(results.c_str()) != 0)
            std::perror(results.c_str());
    }

    platform::ignoreFileSizeSignal();
    int code = 0;
    {
        // The records start afresh with the session, before the settings file is read into them.
        Session session;
        const ProgramLog::Following following(log, session);
        const CatalogueFollowing catalogue(session, catalogueFile());
        const std::string settingsInUse = OpenSettingsFile();
        if (!settingsInUse.empty())
            std::fprintf(stderr, "%s\n", settingsInUse.c_str());
        log.started(QUORINMET_VERSION);

        // The link starts before the display is taken and the window built: the instrument hears
        // from the program as soon as its port is open. What fails meanwhile waits for the window.
        // The signals close the window from the event loop, so one that comes now waits for it.
        // The application object is made later but goes last, after everything made with it.
        std::optional<QuorinMetApplication> application;
        SignalCloser closer;
        std::vector<std::string> earlyErrors;
        session.commands().ReportError = [&earlyErrors](const std::string& message) {
            earlyErrors.push_back(message);
        };
        try {
            session.startUp();
            session.tick();
        } catch (const std::exception& error) {
            earlyErrors.emplace_back(error.what());
        }

        exitQuietlyIfThePlatformFails();
        application.emplace(argc, argv);
        letQtHandleItsMessagesAgain();
        // QApplication has taken the user's locale; numbers in files and on the wire use ".".
        std::setlocale(LC_NUMERIC, "C");
        TForm1 window(session);
        // After the window, which then hears the broker's first state.
        const std::unique_ptr<FleetPublishing> fleet =
            QuorinMetVars.IniFile
                ? publishToFleet(session, readFleetSettings(*QuorinMetVars.IniFile),
                                 Settings.ComPortNo, QUORINMET_VERSION)
                : nullptr;
        closer.closeOnSignal(&window);
        window.show();
        if (!settingsInUse.empty())
            showErrorBox(QString::fromLocal8Bit(settingsInUse.c_str()));
        for (const std::string& error : earlyErrors)
            showErrorBox(QString::fromLocal8Bit(error.c_str()));
        const int result = QApplication::exec();
        code = result != 0 ? result : closer.exitCode();
    }
    log.exiting(code);
    return code;
}
