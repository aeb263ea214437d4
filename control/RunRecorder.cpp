// A run's journal, its snapshot and the telling of its end.
#include "control/RunRecorder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <utility>

#include "control/Controller.h"
#include "control/RunOutcome.h"
#include "figures/FiguresFile.h"
#include "figures/RunFigures.h"
#include "model/VariableTable.h"
#include "platform/ExecutablePath.h"
#include "platform/WriteError.h"
#include "process/DataFile.h"
#include "process/ProcessNotice.h"
#include "process/ResultFileReader.h"
#include "process/RunEvents.h"
#include "records/QuorinMetDevice.h"
#include "records/Settings.h"
#include "store/DataSetFile.h"

namespace {

// The rows recorded, as the result file holds them.
int32_t recordedSamples() {
    const CQuorinMetDevice& device = QuorinMetDevice;
    if (device.Count == 0)
        return 0;
    const int32_t count = device.Items[0]->HistoryCount;
    return count < 0 ? 0 : count > kHistorySize ? kHistorySize : count;
}

// The run's samples as its result file holds them: the rows written, read back.
ResultTable recordedTable(int32_t selection) {
    std::string text = DataHeaderText(QuorinMetDevice, selection);
    for (int32_t row = 0; row < recordedSamples(); ++row)
        text += DataRowText(QuorinMetDevice, row, selection);
    return parseResultText({}, text).Table;
}

// The heater constants as the run used them.
HeaterConstants runConstants() {
    return {Variables.RAmb.Value, Variables.Alpha.Value, Variables.TempAmb.Value,
            Variables.ISetMin.Value};
}

std::string joined(const std::string& first, const std::string& second) {
    if (first.empty())
        return second;
    return second.empty() ? first : first + "; " + second;
}

}  // namespace

RunRecorder::RunRecorder(Teller tell)
    : Tell(std::move(tell)),
      Subscription(RunEvents.Add([this](const RunEvent& event) { onRunEvent(event); })) {}

RunRecorder::~RunRecorder() {
    RunEvents.Remove(Subscription);
}

void RunRecorder::onRunEvent(const RunEvent& event) {
    switch (event.Type) {
        case RunEventType::Started:
            started(event);
            break;
        case RunEventType::Sample:
            sampled(event);
            break;
        case RunEventType::Ended:
            ended(event);
            break;
    }
}

void RunRecorder::started(const RunEvent& event) {
    Table.clear();
    for (int32_t i = 0; i < QuorinMetDevice.Count; ++i)
        Table.push_back(*QuorinMetDevice.Items[i]);
    NoticeAtStart = ProcessNotice.Serial;
    // A run that never told its end leaves its samples as a killed one would.
    Journal.keep();
    Journal.Problem.clear();
    Header.clear();
    RunStarted told{event.Run, {}};
    if (event.Run != RunKind::AmbientRes) {
        JournalSelection = resultSelectionOf(event.Run);
        Header = DataHeaderText(QuorinMetDevice, JournalSelection);
        Journal.open(event.Run, Controller.DateTimeStamp, Header);
        // The columns as the file reader will read them back.
        told.Columns = parseResultText({}, Header).Table.Names;
    }
    Tell(std::move(told));
}

void RunRecorder::sampled(const RunEvent& event) {
    if (Header.empty())
        return;
    std::string row = DataRowText(QuorinMetDevice, event.SampleIndex, JournalSelection);
    Journal.append(row);
    // The numbers as the file reader reads the row back, so a view of them equals the file.
    const ResultFileRead read = parseResultText({}, Header + row);
    SampleRecorded told{event.Run, event.SampleIndex, {}, std::move(row)};
    for (const std::vector<double>& column : read.Table.Columns)
        told.Values.push_back(column.empty() ? std::nan("") : column.front());
    Tell(std::move(told));
}

void RunRecorder::ended(const RunEvent& event) {
    RunOutcome outcome;
    outcome.Run = event.Run;
    outcome.End = event.End;
    outcome.Detail = event.Detail;
    outcome.Samples = recordedSamples();
    // What the file writer told during the run (a file lost or renamed) belongs to its end.
    if (ProcessNotice.Serial != NoticeAtStart)
        outcome.FileProblem = ProcessNotice.Text;
    std::string snapshotProblem;
    std::string figuresProblem;
    if (!event.ResultFile.empty()) {
        outcome.Files.push_back(platform::fullPath(event.ResultFile));
        if (const std::string snapshot = writeSnapshot(event.ResultFile, snapshotProblem);
            !snapshot.empty())
            outcome.Files.push_back(snapshot);
        outcome.Figures = runFigures(event.Run, recordedTable(resultSelectionOf(event.Run)),
                                     runConstants(), Figures);
        if (const std::string file = writeFiguresFile(outcome.Figures, event.ResultFile,
                                                      runCommandName(event.Run), figuresProblem);
            !file.empty())
            outcome.Files.push_back(file);
        Journal.discard();
    } else {
        outcome.KeptJournal = Journal.keep();
        if (event.Run == RunKind::AmbientRes && event.End == RunEnd::Completed)
            outcome.Figures = ambientFigures(runConstants());
    }
    outcome.FileProblem = joined(joined(outcome.FileProblem, Journal.Problem),
                                 joined(snapshotProblem, figuresProblem));
    Journal.Problem.clear();
    Table.clear();
    outcome.Text = runOutcomeText(outcome);
    Header.clear();
    ProcessNotice.post(outcome.Text);
    Tell(RunEnded{std::move(outcome)});
}

std::string RunRecorder::writeSnapshot(const std::string& resultFile, std::string& problem) {
    if (Table.empty())
        return {};
    std::string path = snapshotFileFor(resultFile);
    // A bare name lies in the working folder, as the result file does, not beside the program.
    if (platform::directoryPart(path).empty())
        path = "./" + path;
    const std::string shown = platform::fullPath(path);
    if (!mayWriteBesideResult(path)) {
        problem = shown + " exists: the run's table was not saved beside its result file.";
        return {};
    }
    // Written fresh: a data set file keeps what else it holds.
    unlink(path.c_str());
    CQuorinMetDevice copy;
    for (CQuorinMetDataItem& item : Table)
        copy.AddItem(item);
    try {
        SaveDataSetFile(copy, path);
    } catch (const platform::WriteError& error) {
        // Like its result file, a snapshot that cannot be written does not stop anything.
        problem = std::string(error.what()) + ": the run's table was not saved.";
        return {};
    }
    return shown;
}
