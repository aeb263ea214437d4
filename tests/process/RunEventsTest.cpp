// The runs as their watchers see them: start, every recorded sample, and how and with which file
// each ends.
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "control/Commands.h"
#include "process/ProcessStates.h"
#include "process/RunEvents.h"
#include "tests/process/ProcessFixture.h"

namespace processtest {
namespace {

// Drives the process state machines cycle by cycle and compares the run events they announce with
// an expected list. SetUp registers a watcher that copies each event into a SeenRun and appends it
// to seen; a case then starts a run, lets cycles pass and may trip, stop or restart it on the way.
// The whole list is compared after the drive, so a missing, extra or misplaced event fails the
// case. Device, variables and commands are program-wide objects that a case changes directly
// between cycles.
struct SeenRun {
    RunEventType Type;
    RunKind Run;
    int32_t SampleIndex = -1;
    RunEnd End = RunEnd::Completed;
    std::string ResultFile;

    // All five fields count, also those an event has no use for: a Started event matches only with
    // SampleIndex -1, End Completed and an empty ResultFile.
    bool operator==(const SeenRun&) const = default;
};

// The enumerators' numbers index the text tables, so a new or reordered enumerator needs the same
// change here; a number past a table's end would read out of bounds.
std::ostream& operator<<(std::ostream& out, const SeenRun& e) {
    const char* types[] = {"started", "sample", "ended"};
    const char* runs[] = {"ambient res", "C-V", "transient"};
    const char* ends[] = {"completed", "stopped", "tripped", "silent"};
    out << runs[static_cast<int>(e.Run)] << ' ' << types[static_cast<int>(e.Type)];
    if (e.Type == RunEventType::Sample)
        out << ' ' << e.SampleIndex;
    if (e.Type == RunEventType::Ended)
        out << ' ' << ends[static_cast<int>(e.End)] << " \"" << e.ResultFile << '"';
    return out;
}

SeenRun started(RunKind run) {
    return {RunEventType::Started, run, -1, RunEnd::Completed, ""};
}
SeenRun ended(RunKind run, RunEnd end, const std::string& file = "") {
    return {RunEventType::Ended, run, -1, end, file};
}
// Started, then samples 0 to count - 1, then the end.
std::vector<SeenRun> run(RunKind kind, int32_t count, const SeenRun& end) {
    std::vector<SeenRun> events{started(kind)};
    for (int32_t i = 0; i < count; ++i)
        events.push_back({RunEventType::Sample, kind, i, RunEnd::Completed, ""});
    events.push_back(end);
    return events;
}

class RunEventsTest : public ProcessFixture {
public:
    CQuorinMetDevice& d = QuorinMetDevice;
    CQuorinMetVariables& v = Variables;
    std::vector<SeenRun> seen;

    using ProcessFixture::cycle;
    using ProcessFixture::runToIdle;

    // Cycles until the machines reach the given states, with every MEAS DATA answered.
    void runUntil(int32_t highState, int32_t lowState, int replies = kAllReplies) {
        // A cycle runs before the first check, so even states already reached cost one. The cap
        // turns a stuck machine into a failure instead of an endless loop; ADD_FAILURE does not
        // leave the drive, which goes on with its next step.
        for (int i = 0; i < kMaxCycles; ++i) {
            cycle(kCycle, replies);
            if (d.HighState == highState && d.LowState == lowState)
                return;
        }
        ADD_FAILURE() << "states " << highState << '/' << lowState << " not reached";
    }
    void runUntilSamples(int32_t count) {
        // Reaching the cap is not reported here; the missing samples show when the events are
        // compared.
        for (int i = 0; i < kMaxCycles && v.ISense.HistoryCount < count; ++i)
            cycle(kCycle, kAllReplies);
    }
    void finish() { EXPECT_TRUE(runToIdle(kMaxCycles, kCycle, kAllReplies)); }

protected:
    // The watcher goes with the program-wide state after the test.
    void SetUp() override {
        ProcessFixture::SetUp();
        v.Settling.SetValue(0.1f);
        RunEvents.Add([this](const RunEvent& e) {
            seen.push_back({e.Type, e.Run, e.SampleIndex, e.End, e.ResultFile});
        });
    }
};

// A plain function pointer takes only lambdas without captures, so a drive gets everything through
// the fixture reference.
struct RunCase {
    const char* name;
    void (*drive)(RunEventsTest&);
    std::vector<SeenRun> expected;
};

// Names the case in test listings.
void PrintTo(const RunCase& c, std::ostream* os) {
    *os << c.name;
}

const RunKind kAmbient = RunKind::AmbientRes;
const RunKind kCv = RunKind::CurrentVoltage;
const RunKind kTransient = RunKind::Transient;

const RunCase kRunCases[] = {
    {"ambient res runs to its end",
     [](RunEventsTest& t) {
         t.d.HighState = kHighAmbientRes;
         t.finish();
     },
     {started(kAmbient), ended(kAmbient, RunEnd::Completed)}},
    {"ambient res while the trip fires",
     [](RunEventsTest& t) {
         t.d.HighState = kHighAmbientRes;
         t.runUntil(kHighAmbientResTake, kLowCurrentSettled);
         t.v.ISense.SetValue(1100.0f);
         t.finish();
     },
     {started(kAmbient), ended(kAmbient, RunEnd::Tripped)}},
    {"C-V past ISetMax, one sample per step",
     [](RunEventsTest& t) {
         t.v.ISetMax.SetValue(10.0f);
         t.v.DeltaISet.SetValue(3.0f);
         t.d.HighState = kHighCvStart;
         t.finish();
     },
     run(kCv, 4, ended(kCv, RunEnd::Completed, "record_0001_0.dat"))},
    {"C-V without a positive ISetMax writes nothing",
     [](RunEventsTest& t) {
         t.v.ISetMax.SetValue(0.0f);
         t.d.HighState = kHighCvStart;
         t.finish();
     },
     run(kCv, 1, ended(kCv, RunEnd::Completed))},
    {"C-V taken down by the trip writes the samples so far",
     [](RunEventsTest& t) {
         t.v.DeltaISet.SetValue(10.0f);
         t.d.HighState = kHighCvStart;
         // The trip comes after three rows, once the current has settled again. Samples 0 to 2 are
         // still written, unlike in the tripped transient, whose end names no file.
         t.runUntilSamples(3);
         t.runUntil(kHighCvSettled, kLowCurrentSettled);
         t.v.ISense.SetValue(1100.0f);
         t.finish();
     },
     run(kCv, 3, ended(kCv, RunEnd::Tripped, "record_0001_0.dat"))},
    {"C-V whose name is taken by a folder names the next free one",
     [](RunEventsTest& t) {
         std::filesystem::create_directory("record_0001_0.dat");
         t.v.ISetMax.SetValue(3.0f);
         t.v.DeltaISet.SetValue(3.0f);
         t.d.HighState = kHighCvStart;
         t.finish();
     },
     run(kCv, 2, ended(kCv, RunEnd::Completed, "record_0002_0.dat"))},
    {"C-V stopped by the operator",
     [](RunEventsTest& t) {
         t.v.DeltaISet.SetValue(10.0f);
         t.d.HighState = kHighCvStart;
         t.runUntilSamples(2);
         Commands.Stop();
         t.finish();
     },
     run(kCv, 2, ended(kCv, RunEnd::Stopped))},
    {"C-V started afresh from the combo boxes",
     [](RunEventsTest& t) {
         t.v.ISetMax.SetValue(5.0f);
         t.v.DeltaISet.SetValue(10.0f);
         t.d.HighState = kHighCvStart;
         t.runUntilSamples(1);
         // Starting while the first run is active ends that one as stopped before the new one
         // begins. It wrote no file, so the second run still gets number 0001.
         Commands.Start(-1, 3);  // item 3: CV PROCESS
         t.finish();
     },
     [] {
         // Joins both runs in order: start, sample 0 and stop, then start, samples 0 and 1 and the
         // end, seven events in all.
         std::vector<SeenRun> events = run(kCv, 1, ended(kCv, RunEnd::Stopped));
         for (const SeenRun& e : run(kCv, 2, ended(kCv, RunEnd::Completed, "record_0001_0.dat")))
             events.push_back(e);
         return events;
     }()},
    {"transient: 101 points, the last one finds the history full",
     [](RunEventsTest& t) {
         t.d.HighState = kHighTransient;
         // finish cannot be used, since the request flag has to be cleared before every cycle. If
         // the cap is reached, the missing end event fails the case.
         for (int i = 0; i < kMaxCycles && t.d.HighState != kHighIdle; ++i) {
             t.d.MeasDataRequest = 0;  // the engine sends it and clears the flag
             t.cycle(kCycle, kAllReplies);
         }
     },
     run(kTransient, kHistorySize, ended(kTransient, RunEnd::Completed, "trans_0001_0.dat"))},
    {"transient whose measurement data stop coming",
     [](RunEventsTest& t) {
         t.d.HighState = kHighTransient;
         t.runUntilSamples(5);
         // Five rows are asked for, yet sample 5 is expected too: it comes between this wait and
         // the end. The operator's stop from the same wait adds no sample.
         t.runUntil(kHighTransientPoint, kLowMeasDataWait);
         t.runUntil(kHighIdle, kLowStop, 0);
     },
     run(kTransient, 6, ended(kTransient, RunEnd::Silent))},
    {"transient taken down by the trip",
     [](RunEventsTest& t) {
         t.d.HighState = kHighTransient;
         t.runUntilSamples(5);
         t.runUntil(kHighTransientPoint, kLowMeasDataWait);
         t.v.ISense.SetValue(1300.0f);
         // One cycle has to be enough for the last sample and the end; nothing cycles afterwards.
         t.cycle(kCycle, kAllReplies);
     },
     run(kTransient, 6, ended(kTransient, RunEnd::Tripped))},
    {"transient stopped by the operator while it waits for data",
     [](RunEventsTest& t) {
         t.d.HighState = kHighTransient;
         t.runUntilSamples(2);
         t.runUntil(kHighTransientPoint, kLowMeasDataWait);
         Commands.Stop();
         t.finish();
     },
     run(kTransient, 2, ended(kTransient, RunEnd::Stopped))},
};

class RunSequenceTest : public RunEventsTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(RunSequenceTest, AnnouncesStartSamplesAndEnd) {
    GetParam().drive(*this);
    EXPECT_EQ(seen, GetParam().expected);
    // Every Sample names a row that the history holds.
    for (const SeenRun& e : seen) {
        if (e.Type == RunEventType::Sample) {
            // HistoryCount is read after the drive, so the rows have to outlive the run. After a
            // restart, the indices of both runs are checked against the count the second one left.
            EXPECT_LT(e.SampleIndex, v.ISense.HistoryCount);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, RunSequenceTest, ::testing::ValuesIn(kRunCases));

// seen is checked once at the end, so Stop, the stop state and the combo box STOP must all stay
// silent.
TEST_F(RunEventsTest, StopOutsideARunAnnouncesNothing) {
    Commands.Stop();
    d.HighState = kHighStop;
    finish();
    Commands.Start(1, 1);  // STOP from the combo boxes
    finish();
    EXPECT_EQ(seen, std::vector<SeenRun>{});
}

}  // namespace
}  // namespace processtest
