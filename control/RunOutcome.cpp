// The words for a run's end.
#include "control/RunOutcome.h"

#include "control/Controller.h"

namespace {

// AmbientRes leaves the switch for the final return, so every path yields a string, even for a
// value outside the enum.
const char* runTitle(RunKind run) {
    switch (run) {
        case RunKind::CurrentVoltage:
            return "Current-Voltage Char";
        case RunKind::Transient:
            return "Transient Response";
        case RunKind::AmbientRes:
            break;
    }
    return "Ambient Resistance";
}

// Worded to follow runTitle in a sentence, unlike the short names of runEndName. Completed falls
// out to the last return.
const char* endPhrase(RunEnd end) {
    switch (end) {
        case RunEnd::Stopped:
            return "stopped by the operator";
        case RunEnd::Tripped:
            return "stopped by the safety trip";
        case RunEnd::Silent:
            return "ended: the instrument is silent";
        case RunEnd::LinkLost:
            return "ended: the link to the instrument is lost";
        case RunEnd::Completed:
            break;
    }
    return "completed";
}

}  // namespace

// Only exactly 1 takes the singular, so 0 gives "0 samples".
std::string samplesText(int32_t samples) {
    return std::to_string(samples) + (samples == 1 ? " sample" : " samples");
}

const char* runCommandName(RunKind run) {
    return runKindName(run);
}

const char* runEndName(RunEnd end) {
    switch (end) {
        case RunEnd::Stopped:
            return "stopped";
        case RunEnd::Tripped:
            return "tripped";
        case RunEnd::Silent:
            return "silent";
        case RunEnd::LinkLost:
            return "link lost";
        case RunEnd::Completed:
            break;
    }
    return "completed";
}

// A transient stopped by the operator with no detail, 12 samples and /x/a.dat as first file gives
// "Transient Response stopped by the operator. 12 samples written to /x/a.dat."
std::string runOutcomeText(const RunOutcome& outcome) {
    std::string text = std::string(runTitle(outcome.Run)) + " " + endPhrase(outcome.End);
    if (!outcome.Detail.empty())
        text += " (" + outcome.Detail + ")";
    text += ".";
    // An ambient run gets no sentence about samples. For the others the first match wins: a result
    // file, then a kept journal, then the bare count. Only Files.front() is named, so the result
    // file must come first in the list.
    if (outcome.Run != RunKind::AmbientRes) {
        if (!outcome.Files.empty())
            text +=
                " " + samplesText(outcome.Samples) + " written to " + outcome.Files.front() + ".";
        else if (!outcome.KeptJournal.empty())
            text += " " + samplesText(outcome.Samples) + " kept in " + outcome.KeptJournal +
                    " (Recover makes a result file of them).";
        else if (outcome.Samples > 0)
            text += " " + samplesText(outcome.Samples) + " could not be kept.";
        else
            text += " No sample was taken.";
    }
    // Appended for ambient runs too, and as it stands: no full stop is added.
    if (!outcome.FileProblem.empty())
        text += " " + outcome.FileProblem;
    return text;
}
