// Start-up and end of a command-line session.
#include "cli/Session.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "cli/Cycle.h"
#include "cli/Output.h"
#include "control/Commands.h"
#include "control/Controller.h"
#include "link/PortPath.h"
#include "model/QuorinMetDataItem.h"
#include "model/VariableTable.h"
#include "platform/FileLocations.h"
#include "platform/IniFile.h"
#include "platform/RegularFile.h"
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

// A data set file is small: 34 sections of some 30 lines.
constexpr size_t kDataSetLimit = 16u << 20;

// Why the file does not read as a data set (a readable regular file with a section for a
// variable of the table), or empty.
std::string dataSetProblem(const std::string& path) {
    std::string bytes;
    switch (platform::readRegularFile(path, kDataSetLimit, bytes)) {
        case platform::FileRead::Read:
            break;
        case platform::FileRead::Missing:
            return "there is no such file";
        case platform::FileRead::NotRegular:
            return "it is not a regular file";
        case platform::FileRead::TooLarge:
            return "it is larger than " + std::to_string(kDataSetLimit >> 20) + " MB";
        case platform::FileRead::Failed:
            return std::strerror(errno);
    }
    const platform::IniFile file(path);
    if (file.LoadFailed)
        return "it cannot be read";
    BuildDefaultTable(QuorinMetDevice);
    for (int32_t i = 0; i < QuorinMetDevice.Count; ++i) {
        std::string name = QuorinMetDevice.Items[i]->VarName;
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (file.SectionIndex.count(name) != 0)
            return {};
    }
    return "it holds no section of a variable";
}

// Why no file can be made in the working folder, or empty. Tried, not asked: access() says yes
// to root wherever the file system would refuse.
std::string createProblem() {
    char probe[] = "./.quorinmet-cli-XXXXXX";
    const int file = mkstemp(probe);
    if (file < 0)
        return std::strerror(errno);
    close(file);
    unlink(probe);
    return {};
}

}  // namespace

ExitCode openSharedSettings() {
    const std::string problem = platform::writableFolderProblem();
    if (!problem.empty())
        return reportFailure(problem, kExitFileError);
    QuorinMetVars.Open(platform::writableFolder() + settingsFileNameFor(kWindowProgram),
                       settingsSectionFor(kWindowProgram));
    return kExitDone;
}

ExitCode enterOutputFolder(const std::string& folder) {
    std::string problem = chdir(folder.c_str()) != 0 ? std::strerror(errno) : createProblem();
    if (problem.empty())
        return kExitDone;
    return reportFailure("cannot write result files into " + folder + ": " + problem,
                         kExitFileError);
}

void choosePort(const CliOptions& options) {
    if (!options.Device.empty())
        PortDeviceOverride = options.Device;
    else if (options.PortNo > 0)
        PortDeviceOverride = portDevicePath(options.PortNo);
}

ExitCode chooseProfileResults(CliOptions& options) {
    if (options.Profile.empty() || !options.OutDir.empty() ||
        !(writesResultFiles(options.Command) || options.Command == CliCommand::Recover))
        return kExitDone;
    std::string problem;
    options.OutDir = platform::documentsResultsFolder(problem);
    return problem.empty() ? kExitDone : reportFailure(problem, kExitFileError);
}

ExitCode startSession(Session& session, const CliOptions& options, bool waitForAnswer) {
    Commands.ReportError = reportError;

    // Resolved before moving to the output folder: a relative name means the caller's folder.
    std::string dataSet;
    if (!options.DataSet.empty()) {
        const std::string path = dataSetFilePath(options.DataSet);
        std::string problem = dataSetProblem(path);
        std::error_code error;
        if (problem.empty())
            dataSet = std::filesystem::absolute(path, error).string();
        if (error)
            problem = "the working folder is gone (" + error.message() + ")";
        if (!problem.empty())
            return reportFailure("cannot load the data set file " + path + ": " + problem,
                                 kExitFileError);
    }
    if (!options.OutDir.empty()) {
        if (const ExitCode entered = enterOutputFolder(options.OutDir); entered != kExitDone)
            return entered;
    } else if (writesResultFiles(options.Command)) {
        if (const std::string problem = createProblem(); !problem.empty())
            return reportFailure("cannot write result files into the working folder: " + problem,
                                 kExitFileError);
    }

    cycleUntil([] { return true; }, 0, true);
    if (const std::string failure = session.portOpenFailure(); !failure.empty())
        return reportFailure("cannot open the port: " + failure, kExitNoPort);
    if (!dataSet.empty())
        Commands.LoadDataSet(dataSet);
    if (!waitForAnswer)
        return kExitDone;
    // A first line soon, then the whole table in step: a silent instrument is told apart before
    // the watchdog restarts the link.
    CycleEnd waited =
        cycleUntil([&session] { return session.instrumentAnswered(); }, kFirstAnswerLimitMs);
    if (waited == CycleEnd::Done)
        waited = cycleUntil([&session] { return session.instrumentInStep(); }, kInStepLimitMs);
    if (waited == CycleEnd::Done)
        return kExitDone;
    if (waited == CycleEnd::Interrupted)
        return reportFailure("interrupted before the instrument was in step", kExitInterrupted);
    return reportFailure(
        "the instrument on " + portDevicePath(Settings.ComPortNo) + " does not answer",
        kExitSilent);
}

void endSession() {
    Commands.Close();
    Controller.Port.reset();
}
