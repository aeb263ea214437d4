// Start-up and end of a command-line session.
#include "cli/Session.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "cli/Cycle.h"
#include "cli/JsonText.h"
#include "control/Commands.h"
#include "control/Controller.h"
#include "link/OpenFailure.h"
#include "link/PortPath.h"
#include "model/QuorinMetDataItem.h"
#include "model/VariableTable.h"
#include "platform/FileLocations.h"
#include "platform/IniFile.h"
#include "records/QuorinMetDevice.h"
#include "records/Settings.h"
#include "store/DataSetFile.h"
#include "store/SettingsFile.h"

namespace {

// The window's program name: its settings file and section are the ones shared.
constexpr const char* kWindowProgram = "quorinmet";
// Before the link watchdog (101 unanswered messages, about 2 s) would restart the link.
constexpr uint32_t kFirstAnswerLimitMs = 1500;
// The start-up writes of the whole table and a full pass of the fast polls take about 1 s.
constexpr uint32_t kInStepLimitMs = 5000;

// The instrument has taken every value of the table, and has answered for every variable that
// is polled fast: a run starts from fresh read-backs, as the operator's would.
bool inStep() {
    for (int32_t i = 0; i < QuorinMetDevice.Count; ++i) {
        const CQuorinMetDataItem& variable = *QuorinMetDevice.Items[i];
        if ((variable.DwnlPriority & (kPriorityHi | kPriorityLo)) == 0)
            continue;
        if (variable.ChangeCount != variable.SyncCount)
            return false;
        if ((variable.DwnlPriority & kPriorityHi) != 0 && variable.Downloads == 0)
            return false;
    }
    return true;
}

// True when the file reads as a data set: readable, with a section for a variable of the table.
bool loadsAsDataSet(const std::string& path) {
    if (!std::filesystem::is_regular_file(path) || access(path.c_str(), R_OK) != 0)
        return false;
    const platform::IniFile file(path);
    if (file.LoadFailed)
        return false;
    BuildDefaultTable(QuorinMetDevice);
    for (int32_t i = 0; i < QuorinMetDevice.Count; ++i) {
        std::string name = QuorinMetDevice.Items[i]->VarName;
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (file.SectionIndex.count(name) != 0)
            return true;
    }
    return false;
}

// Tried, not asked: access() says yes to root wherever the file system would refuse.
bool canCreateFiles() {
    char probe[] = "./.quorinmet-cli-XXXXXX";
    const int file = mkstemp(probe);
    if (file < 0)
        return false;
    close(file);
    unlink(probe);
    return true;
}

}  // namespace

void reportError(const std::string& message) {
    std::fprintf(stderr, "quorinmet-cli: %s\n", message.c_str());
}

void reportFailure(const std::string& message, int exitCode, bool json) {
    reportError(message);
    if (json)
        std::printf("{\"error\": %s, \"exit\": %d}\n", jsonString(message).c_str(), exitCode);
}

void openSharedSettings() {
    QuorinMetVars.Open(platform::writableFolder() + settingsFileNameFor(kWindowProgram),
                       settingsSectionFor(kWindowProgram));
}

ExitCode startSession(const CliOptions& options, bool waitForAnswer) {
    Commands.ReportError = reportError;
    if (!options.Device.empty())
        PortDeviceOverride = options.Device;
    else if (options.PortNo > 0)
        PortDeviceOverride = portDevicePath(options.PortNo);

    // Resolved before moving to the output folder: a relative name means the caller's folder.
    std::string dataSet;
    if (!options.DataSet.empty()) {
        const std::string path = dataSetFilePath(options.DataSet);
        if (!loadsAsDataSet(path)) {
            reportError("cannot load the data set file " + path);
            return kExitFileError;
        }
        dataSet = std::filesystem::absolute(path).string();
    }
    if (!options.OutDir.empty() && (chdir(options.OutDir.c_str()) != 0 || !canCreateFiles())) {
        reportError("cannot write result files into " + options.OutDir);
        return kExitFileError;
    }

    cycleUntil([] { return true; }, 0, true);
    if (Controller.OpenPortNo == -1) {
        reportError("cannot open the port: " + openFailureText(Controller.Port->OpenFailure));
        return kExitNoPort;
    }
    if (!dataSet.empty())
        Commands.LoadDataSet(dataSet);
    if (!waitForAnswer)
        return kExitDone;
    // A first line soon, then the whole table in step: a silent instrument is told apart before
    // the watchdog restarts the link.
    CycleEnd waited = cycleUntil([] { return QuorinMetDevice.RxCount > 0; }, kFirstAnswerLimitMs);
    if (waited == CycleEnd::Done)
        waited = cycleUntil(inStep, kInStepLimitMs);
    if (waited == CycleEnd::Done)
        return kExitDone;
    if (waited == CycleEnd::Interrupted)
        return kExitInterrupted;
    reportError("the instrument on " + portDevicePath(Settings.ComPortNo) + " does not answer");
    return kExitSilent;
}

void endSession() {
    Commands.Close();
    Controller.Port.reset();
}
