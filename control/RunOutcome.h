// How a run ended and what it kept, told to the operator in the same words by every front end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "figures/HeaterFigures.h"
#include "process/RunEvents.h"

struct RunOutcome {
    RunKind Run = RunKind::AmbientRes;
    RunEnd End = RunEnd::Completed;
    std::string Detail;   // why it ended, in words ("ISet reached ISetMax (50.0 mA)"); may be empty
    int32_t Samples = 0;  // rows recorded
    // Full paths of the files this run wrote: the result file, then its snapshot and its figures.
    std::vector<std::string> Files;
    // Full path of the journal that keeps the samples when no result file was made.
    std::string KeptJournal;
    // What went wrong with a file of the run, in words; empty when nothing did.
    std::string FileProblem;
    // The text for the operator (runOutcomeText).
    std::string Text;
    // The heater figures of the run's samples; no items when the run kept no result.
    HeaterFigures Figures;
};

// "ambient", "cv" or "transient": the run's name on the command line.
const char* runCommandName(RunKind run);
// "completed", "stopped", "tripped", "silent" or "link lost".
const char* runEndName(RunEnd end);

// "1 sample", "12 samples".
std::string samplesText(int32_t samples);

// One paragraph: the run, how it ended and why, the samples and the full path of what was
// kept, and any file problem. Nothing says "wrote" for a file that does not exist.
std::string runOutcomeText(const RunOutcome& outcome);
