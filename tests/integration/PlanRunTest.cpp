// Test plans carried out by the runner on the session against the simulated instrument, on the
// fake clock: the plan's folder and summary, sweeps, pause and resume, abort, an instrument that
// falls silent, and a plan resumed from its state file after a crash.
#include <filesystem>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "control/PlanRunner.h"
#include "model/VariableTable.h"
#include "plan/PlanReader.h"
#include "tests/fault/FaultRun.h"
#include "tests/support/TestSession.h"

namespace {

// Carries out plans with a PlanRunner whose turns are given by hand: step() is one controller
// cycle followed by the runner's advance(), while cycle() and runFor() move the controller alone.
// A test turns JSON steps into a plan with planOf, begins it with start and steps until a
// condition holds or the plan ends. Meanwhile the fixture's subscription gathers the plan's news
// and the outcome of each run, independently of the runner's own rows. The tests then hold rows,
// events, files and received lines against each other.
class PlanRun : public FaultRun {
protected:
    void SetUp() override {
        FaultRun::SetUp();
        Runner = std::make_unique<PlanRunner>(testSession());
        // The handler writes into this fixture's members, so the subscription must not outlive it;
        // TearDown ends it by the id kept here.
        Watch = testSession().subscribe([this](const SessionEvent& event) {
            if (const auto* news = std::get_if<PlanChanged>(&event))
                News.push_back(*news);
            else if (const auto* end = std::get_if<RunEnded>(&event))
                Runs.push_back(end->Outcome);
        });
    }
    void TearDown() override {
        // Unsubscribed before the runner goes, so nothing told while it is destroyed reaches News
        // or Runs. Both are gone before the base class takes down what they were built on.
        testSession().unsubscribe(Watch);
        Runner.reset();
        FaultRun::TearDown();
    }

    // Wraps the steps in a plan with a fixed name and heater, which later appear in the folder
    // name. A parse problem fails the test but does not end it.
    Plan planOf(const std::string& steps) {
        const PlanRead read = parsePlanText(
            "plan.json",
            R"({"version": 1, "name": "bench", "heater": "H-7", "steps": [)" + steps + "]}",
            [](const std::string& name) {
                // Names in the plan are looked up in the program's own variable table.
                return static_cast<const CQuorinMetDataItem*>(FindVariable(name));
            });
        EXPECT_EQ(read.Problem, "");
        return read.Read;
    }

    // Returns an empty string when the plan has started, otherwise the reason it has not. The
    // options come by value and only the three fields below are overwritten, so a caller's Resume
    // and Folder get through to the runner.
    std::string start(const Plan& plan, PlanRunOptions options = {}) {
        options.ResultsFolder = Folder.Path + "results";
        options.PlanFileBytes = "{}";
        options.StartedUtc = "2024-05-01T12:00:00Z";
        // An existing folder is no error here, which the second start in the resume test relies
        // on.
        std::filesystem::create_directory(options.ResultsFolder);
        return Runner->start(plan, options);
    }

    // One cycle and the runner's turn after it, as a front end does.
    void step() {
        cycle();
        Runner->advance();
    }
    // The condition is looked at only after a step, so at least one step is made for a limit above
    // 0. The limit is fake time: 5000 ms are 250 steps of 20 ms.
    bool stepUntil(const std::function<bool()>& condition, uint32_t limitMs) {
        for (uint32_t elapsed = 0; elapsed < limitMs; elapsed += kTickInterval) {
            step();
            if (condition())
                return true;
        }
        return false;
    }
    // Until the plan has ended, and one more cycle that delivers its end.
    bool runToEnd(uint32_t limitMs) {
        const bool ended = stepUntil([this] { return !Runner->running(); }, limitMs);
        cycle();
        return ended;
    }

    // Copies the news of one kind in the order it was told.
    std::vector<PlanChanged> of(PlanChange change) const {
        std::vector<PlanChanged> found;
        for (const PlanChanged& news : News)
            if (news.Change == change)
                found.push_back(news);
        return found;
    }

    std::unique_ptr<PlanRunner> Runner;
    int Watch = 0;
    std::vector<PlanChanged> News;
    // Outcomes as the session told them, in order. They stay when a test replaces the runner, so
    // they count runs across a resume.
    std::vector<RunOutcome> Runs;
};

// One step without a measurement, one whose limit is met and one whose limit is missed. A finished
// plan thus has three rows but only two runs.
const char* const kShortCv =
    R"({"step": "set", "values": [{"variable": "Settling", "value": 0.3, "unit": "s"}]},
       {"step": "ambient", "limits": [{"figure": "RAmb", "min": 90, "max": 110}]},
       {"step": "cv", "set": [{"variable": "ISetMax", "value": 7.5, "unit": "mA"}],
        "limits": [{"figure": "ThermalResistance", "min": 1}]})";

TEST_F(PlanRun, ThreeStepsEndToEndKeepTheirFilesAndSummary) {
    ASSERT_EQ(start(planOf(kShortCv)), "");
    ASSERT_TRUE(runToEnd(60000));

    // The missed limit of the last step decides the plan's end, although all three steps were
    // carried out.
    EXPECT_EQ(Runner->end(), PlanEnd::Failed) << Runner->endReason();
    // The folder is named from plan, heater and start time, the time without its dashes and
    // colons: 2024-05-01T12:00:00Z gives 20240501T120000Z.
    const std::string folder = Folder.Path + "results/bench_H-7_20240501T120000Z";
    EXPECT_EQ(Runner->folder(), folder);
    const auto contents = folderContents(folder);
    for (const char* name : {"plan.json", "summary.csv", "summary.json", "state.json"})
        EXPECT_EQ(contents.count(name), 1u) << name;
    ASSERT_EQ(Runs.size(), 2u);
    const std::vector<PlanRow>& rows = Runner->rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].Verdict, "pass") << rows[1].Reason;
    EXPECT_EQ(rows[2].Verdict, "fail") << "a thermal resistance of 1 K/mW is not reached";
    EXPECT_NE(rows[2].Reason.find("ThermalResistance"), std::string::npos);
    // Each row's figures are the run's own, and its files moved unchanged into the folder.
    for (size_t run = 0; run < 2; ++run) {
        // Row 0 belongs to the set step, which makes no run, so run 0 is row 1 and run 1 is row 2.
        const PlanRow& row = rows[run + 1];
        // Must hold before the loop, which uses one index for both lists.
        ASSERT_EQ(row.Figures.size(), Runs[run].Figures.Items.size());
        for (size_t i = 0; i < row.Figures.size(); ++i) {
            EXPECT_EQ(row.Figures[i].Key, Runs[run].Figures.Items[i].Key);
            EXPECT_EQ(row.Figures[i].Value, Runs[run].Figures.Items[i].Value);
        }
    }
    ASSERT_EQ(rows[2].Files.size(), 3u) << "the result file, its table and its figures";
    for (const std::string& file : rows[2].Files) {
        EXPECT_EQ(contents.count(file), 1u) << file;
        // The run wrote into the test's working folder, so a file of the same name still lying
        // there would mean a copy.
        EXPECT_FALSE(std::filesystem::exists(Folder.file(file))) << "moved, not copied";
    }
    // The summary on disk must equal, byte for byte, what the runner's final rows give.
    EXPECT_EQ(contents.at("summary.csv"), summaryCsv(rows));
    EXPECT_EQ(of(PlanChange::StepStarted).size(), 3u);
    EXPECT_EQ(of(PlanChange::StepEnded).size(), 3u);
    ASSERT_EQ(of(PlanChange::Ended).size(), 1u);
    EXPECT_EQ(of(PlanChange::StepStarted)[2].Total, 3u);
    const std::optional<PlanState> state = parseState(contents.at("state.json"));
    ASSERT_TRUE(state);
    EXPECT_TRUE(state->Finished);
}

TEST_F(PlanRun, ASweepRunsEachValueAndTellsIt) {
    ASSERT_EQ(start(planOf(R"({"step": "set", "values": [{"variable": "Settling", "value": 0.3}]},
        {"step": "sweep", "variable": "ISetMax", "values": [5, 7.5], "steps": [{"step": "cv"}]})")),
              "");
    ASSERT_TRUE(runToEnd(60000));
    EXPECT_EQ(Runner->end(), PlanEnd::Passed) << Runner->endReason();
    ASSERT_EQ(Runs.size(), 2u);
    EXPECT_EQ(Runs[0].Samples, 2) << "2.5 and 5 mA";
    EXPECT_EQ(Runs[1].Samples, 3) << "2.5, 5 and 7.5 mA";
    const std::vector<PlanRow>& rows = Runner->rows();
    ASSERT_EQ(rows.size(), 5u);
    ASSERT_EQ(rows[4].Swept.size(), 1u);
    EXPECT_EQ(rows[4].Swept[0].Value, 7.5);
    // The cv step is the first step inside the plan's second, hence 2.1. Passes count from 1, so
    // the value 7.5 belongs to pass 2.
    EXPECT_EQ(rows[4].Step, "2.1");
    EXPECT_EQ(rows[4].Pass, 2);
}

TEST_F(PlanRun, PauseHoldsTheNextStepUntilResumed) {
    ASSERT_EQ(start(planOf(kShortCv)), "");
    // One row means that the set step is done and the ambient step has not yet ended.
    ASSERT_TRUE(stepUntil([this] { return Runner->rows().size() == 1; }, 5000));
    Runner->pause();
    // 200 steps are 4 s of fake time, many times the 0.3 s settling, so a step that slipped past
    // the pause would show.
    for (int i = 0; i < 200; ++i)
        step();
    EXPECT_EQ(Runner->rows().size(), 1u);
    EXPECT_EQ(of(PlanChange::StepStarted).size(), 1u) << "nothing starts while paused";
    EXPECT_TRUE(Runs.empty());
    EXPECT_EQ(of(PlanChange::Paused).size(), 1u);
    Runner->resume();
    ASSERT_TRUE(runToEnd(60000));
    EXPECT_EQ(Runner->rows().size(), 3u);
}

TEST_F(PlanRun, AbortMidRunEndsThroughTheSafeStop) {
    ASSERT_EQ(start(planOf(R"({"step": "set", "values": [{"variable": "Settling", "value": 0.5}]},
        {"step": "cv", "set": [{"variable": "ISetMax", "value": 30}]}, {"step": "ambient"})")),
              "");
    // Above 6 mA the run has left its first currents behind, so there are samples to keep and a
    // current to take down.
    ASSERT_TRUE(stepUntil([] { return Variables.ISense.Value > 6.0f; }, 20000));
    // Counted beforehand, because only a new line proves that this abort sent it.
    const int zerosBefore = count("ISet=0");
    Runner->abort();
    // The abort is not over when the call returns: taking the current down needs further cycles
    // and the runner's turns.
    ASSERT_TRUE(runToEnd(5000));
    EXPECT_EQ(Runner->end(), PlanEnd::Aborted);
    ASSERT_EQ(Runs.size(), 1u);
    // The run and the plan each have an end of their own: the run is stopped, the plan aborted.
    EXPECT_EQ(Runs[0].End, RunEnd::Stopped);
    EXPECT_GT(count("ISet=0"), zerosBefore) << "the safe stop takes the current down on the wire";
    ASSERT_EQ(Runner->rows().size(), 2u) << "the ambient step never started";
    EXPECT_EQ(Runner->rows()[1].Outcome, "stopped");
    EXPECT_FALSE(Runner->rows()[1].Files.empty()) << "the samples so far are kept";
}

TEST_F(PlanRun, AnInstrumentFallingSilentEndsThePlan) {
    ASSERT_EQ(start(planOf(R"({"step": "set", "values": [{"variable": "Settling", "value": 0.5}]},
        {"step": "cv", "set": [{"variable": "ISetMax", "value": 30}]}, {"step": "ambient"})")),
              "");
    ASSERT_TRUE(stepUntil([] { return Variables.ISense.Value > 6.0f; }, 20000));
    // Nothing in the test stops the plan from here on; the missing answers alone must end it
    // within 10 s of fake time.
    Sim.Faults.Silent = true;
    ASSERT_TRUE(runToEnd(10000));
    EXPECT_EQ(Runner->end(), PlanEnd::Silent) << Runner->endReason();
    EXPECT_EQ(Runner->rows().back().Outcome, "silent");
}

// The plan's folder removed mid-run (a careless clean-up, a lost mount): the run's files stay
// where it wrote them, named in its row, and the plan ends through the safe stop, saying why.
TEST_F(PlanRun, AFolderRemovedMidRunEndsThePlanSafelyAndKeepsTheRunsFiles) {
    ASSERT_EQ(start(planOf(R"({"step": "set", "values": [{"variable": "Settling", "value": 0.5}]},
        {"step": "cv", "set": [{"variable": "ISetMax", "value": 10}]}, {"step": "ambient"})")),
              "");
    // The first current of 2.5 mA already passes this threshold, so the folder goes early in the
    // run.
    ASSERT_TRUE(stepUntil([] { return Variables.ISense.Value > 2.0f; }, 20000));
    // Taken before the removal, to be looked for in the end reason.
    const std::string folder = Runner->folder();
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(runToEnd(30000));

    EXPECT_EQ(Runner->end(), PlanEnd::FileError);
    EXPECT_NE(Runner->endReason().find(folder), std::string::npos) << Runner->endReason();
    ASSERT_EQ(Runs.size(), 1u) << "the ambient step never started";
    // A set point at or below ISetMin is the state the safe stop leaves behind.
    EXPECT_LE(Variables.ISet.Value, Variables.ISetMin.Value) << "the heater is left safe";
    const PlanRow& cv = Runner->rows().at(1);
    ASSERT_FALSE(cv.Files.empty());
    // The names are used as they stand, not put after a folder. A bare name would be found too, as
    // the working directory is the test's Folder.
    for (const std::string& file : cv.Files)
        EXPECT_TRUE(std::filesystem::is_regular_file(file)) << file << ": " << cv.Detail;
}

TEST_F(PlanRun, APlanDoesNotStartWhileTheInstrumentIsSilent) {
    Sim.Faults.Silent = true;
    // Gives the controller 75 cycles to notice that answers stay away before the plan is tried.
    runFor(1500);
    EXPECT_EQ(start(planOf(kShortCv)), "the instrument does not answer: the plan is not started");
    // A refused start tells subscribers nothing about a plan.
    EXPECT_TRUE(News.empty());
}

TEST_F(PlanRun, APlanStoppedByACrashResumesFromItsStateFile) {
    const Plan plan = planOf(kShortCv);
    ASSERT_EQ(start(plan), "");
    // Two rows mean that set and ambient are done and only cv is left.
    ASSERT_TRUE(stepUntil([this] { return Runner->rows().size() == 2; }, 20000));
    // Must be read before the runner is replaced, since the new one knows nothing of this folder.
    const std::string folder = Runner->folder();
    // The program dies: nothing more is written, the runner is gone.
    Runner = std::make_unique<PlanRunner>(testSession());
    runFor(2000);

    const std::optional<PlanState> state = parseState(readBytes(folder + "/state.json"));
    ASSERT_TRUE(state);
    // Actions count from 0: 0 is set, 1 is ambient, 2 is the cv step still to do.
    EXPECT_EQ(state->NextAction, 2u);
    PlanRunOptions options;
    options.Resume = state;
    options.Folder = folder;
    ASSERT_EQ(start(plan, options), "");
    ASSERT_TRUE(runToEnd(60000));
    // The new runner carries out only the cv step, so the first two rows must have come from the
    // state file.
    ASSERT_EQ(Runner->rows().size(), 3u);
    EXPECT_EQ(Runner->rows()[2].Kind, "cv");
    // One ambient run before the crash and one cv run after it.
    EXPECT_EQ(Runs.size(), 2u) << "the ambient run is not run again";
}

TEST_F(PlanRun, TheTimeLeftReckonsWithWhatTheStepsWillSet) {
    std::vector<std::pair<uint32_t, uint32_t>> leftAt;  // (fake time, estimate) at each step
    // The handler holds a reference to the local list, so it is unsubscribed within this test.
    const int watching = testSession().subscribe([this, &leftAt](const SessionEvent& event) {
        const auto* news = std::get_if<PlanChanged>(&event);
        if (news != nullptr && news->Change == PlanChange::StepStarted)
            leftAt.emplace_back(FakeNow, news->LeftMs);
    });
    // The currents grow along the sweep and the settling doubles near the end. An estimate made
    // from the values in force at the moment would be far off at the early steps.
    ASSERT_EQ(start(planOf(R"({"step": "set", "values": [{"variable": "Settling", "value": 0.3}]},
        {"step": "ambient"},
        {"step": "sweep", "variable": "ISetMax", "values": [5, 10, 20], "steps": [{"step": "cv"}]},
        {"step": "set", "values": [{"variable": "Settling", "value": 0.6}]},
        {"step": "ambient"})")),
              "");
    ASSERT_TRUE(runToEnd(120000));
    testSession().unsubscribe(watching);
    EXPECT_EQ(Runner->end(), PlanEnd::Passed) << Runner->endReason();
    // Each step's estimate reckons with the settling and currents the steps before it set, and
    // with how the runs done so far compared with the model.
    ASSERT_EQ(leftAt.size(), 10u);
    for (const auto& [atMs, leftMs] : leftAt) {
        // The plan is over here, so FakeNow is its end and the difference is the time that was
        // really left at that step.
        const double actualMs = FakeNow - atMs;
        // A quarter of the true time plus 200 ms: 10 s left allows 2.7 s either way. The fixed
        // part keeps the last steps, with little time left, from being held to a few milliseconds.
        EXPECT_NEAR(leftMs, actualMs, 0.25 * actualMs + 200) << "at " << atMs << " ms";
    }
}

}  // namespace
