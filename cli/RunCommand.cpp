// Running one measurement and reporting how it ended.
#include "cli/RunCommand.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "cli/Cycle.h"
#include "cli/JsonText.h"
#include "cli/ProgressView.h"
#include "cli/RunFollower.h"
#include "cli/Session.h"
#include "control/Commands.h"
#include "control/Controller.h"
#include "control/RunSnapshot.h"
#include "model/VariableColumns.h"
#include "model/VariableTable.h"
#include "platform/TickCount.h"
#include "process/ProcessStates.h"
#include "records/QuorinMetDevice.h"

namespace {

// Enough for the STOP's ISet=0 to go out after the writes queued before it.
constexpr uint32_t kStopLimitMs = 2000;
constexpr int32_t kStateGroupMask = 0xF0;

RunKind measurementOf(CliCommand command) {
    switch (command) {
        case CliCommand::CurrentVoltage:
            return RunKind::CurrentVoltage;
        case CliCommand::Transient:
            return RunKind::Transient;
        default:
            return RunKind::AmbientRes;
    }
}

const char* runName(RunKind measurement) {
    switch (measurement) {
        case RunKind::CurrentVoltage:
            return "cv";
        case RunKind::Transient:
            return "transient";
        case RunKind::AmbientRes:
            break;
    }
    return "ambient";
}

const char* endName(RunEnd end) {
    switch (end) {
        case RunEnd::Stopped:
            return "stopped";
        case RunEnd::Tripped:
            return "tripped";
        case RunEnd::Silent:
            return "silent";
        case RunEnd::Completed:
            break;
    }
    return "completed";
}

// What the machines do, as the window's process boxes name it.
std::string doing() {
    std::string text;
    for (size_t i = 1; i < HighCodes.size(); ++i)
        if (HighCodes[i] == (QuorinMetDevice.HighState & kStateGroupMask))
            text = HighStateNames[i];
    for (size_t i = 1; i < LowCodes.size(); ++i)
        if (LowCodes[i] == (QuorinMetDevice.LowState & kStateGroupMask))
            text += std::string(text.empty() ? "" : ", ") + LowStateNames[i];
    return text;
}

// The machines have let go of the current: the low-level one is idle and the set point the STOP
// wrote has gone out.
bool stopDelivered() {
    const CQuorinMetDataItem& setPoint = Variables.ISet;
    return QuorinMetDevice.LowState == kLowIdle && setPoint.ChangeCount == setPoint.SyncCount;
}

std::string absolutePath(const std::string& file) {
    return std::filesystem::absolute(file).lexically_normal().string();
}

void printSummary(const RunFollower& run, const std::vector<std::string>& files, uint32_t elapsedMs,
                  bool json) {
    if (!json) {
        for (const std::string& file : files)
            std::printf("%s\n", file.c_str());
        if (run.Run == RunKind::AmbientRes)
            std::printf("RAmb=%s\n", Variables.RAmb.ColumnText(kColValue).c_str());
        return;
    }
    std::string summary = "{\"run\": " + jsonString(runName(run.Run)) +
                          ", \"end\": " + jsonString(endName(run.End)) +
                          ", \"samples\": " + std::to_string(run.Samples) + ", \"files\": [";
    for (size_t i = 0; i < files.size(); ++i)
        summary += (i == 0 ? "" : ", ") + jsonString(files[i]);
    summary += "], \"seconds\": " + jsonNumber(elapsedMs / 1000.0);
    if (run.Run == RunKind::AmbientRes)
        summary += ", \"RAmb\": " + jsonNumber(Variables.RAmb.Value);
    std::printf("%s}\n", summary.c_str());
}

ExitCode exitCodeOf(const RunFollower& run) {
    if (run.ResultFileFailed)
        return kExitFileError;
    switch (run.End) {
        case RunEnd::Stopped:
            return kExitInterrupted;
        case RunEnd::Tripped:
            return kExitTripped;
        case RunEnd::Silent:
            return kExitSilent;
        case RunEnd::Completed:
            break;
    }
    return kExitDone;
}

}  // namespace

ExitCode runMeasurement(const CliOptions& options) {
    const RunKind measurement = measurementOf(options.Command);
    RunFollower run(measurement);
    if (!Commands.StartMeasurement(measurement)) {
        reportError("a process is still running");
        return kExitSilent;
    }
    ProgressView progress(isatty(STDERR_FILENO) == 1);
    const uint32_t startMs = platform::monotonicTickCount();
    auto elapsed = [startMs] { return platform::monotonicTickCount() - startMs; };
    const CycleEnd cycled = cycleUntil(
        [&] {
            progress.show(measurement == RunKind::AmbientRes ? -1 : Variables.Progress.Value,
                          elapsed(), doing());
            return run.ended();
        },
        0);
    progress.finish();

    if (cycled == CycleEnd::Interrupted) {
        Commands.StopKeepingSamples();
        if (cycleUntil(stopDelivered, kStopLimitMs, true) != CycleEnd::Done)
            reportError("the instrument may not have been told to stop");
    }

    std::vector<std::string> files;
    if (!run.ResultFile.empty()) {
        files.push_back(absolutePath(run.ResultFile));
        const std::string snapshot = RunSnapshot::snapshotFileFor(run.ResultFile);
        if (std::filesystem::is_regular_file(snapshot))
            files.push_back(absolutePath(snapshot));
    }
    if (run.ResultFileFailed)
        reportError("cannot write the result file into " +
                    std::filesystem::current_path().string());
    printSummary(run, files, elapsed(), options.Json);
    return exitCodeOf(run);
}
