// The session's event stream beside real runs against the simulated instrument: what a front end
// is told, in which order, equals what the run writes.
#include <algorithm>
#include <string>
#include <variant>
#include <vector>

#include "control/Session.h"
#include "process/ProcessStates.h"
#include "process/ResultFileReader.h"
#include "tests/fault/FaultRun.h"
#include "tests/support/TestSession.h"

namespace {

// The run events a subscriber saw, in order; the link's news only as far as the test asks.
struct SeenEvents {
    // Holds copies, so events can be examined long after the session has told them.
    std::vector<SessionEvent> Events;

    // The pointers lead into Events and are good only until the next event is added, which may
    // move the whole vector. Ask again after further cycles.
    template <typename Kind>
    std::vector<const Kind*> all() const {
        std::vector<const Kind*> found;
        for (const SessionEvent& event : Events)
            if (const auto* kind = std::get_if<Kind>(&event))
                found.push_back(kind);
        return found;
    }
    // Index of the first event of that kind satisfying the test, or -1.
    template <typename Kind, typename Test>
    int indexOf(Test test) const {
        for (size_t i = 0; i < Events.size(); ++i)
            if (const auto* kind = std::get_if<Kind>(&Events[i]); kind != nullptr && test(*kind))
                return static_cast<int>(i);
        return -1;
    }
    // The run events' kinds in order: S for a start, a dot for each sample, E for the end.
    std::string runShape() const {
        // A complete run of four samples reads S....E; a sample told after the end would read
        // S....E. and fail the comparison.
        std::string shape;
        for (const SessionEvent& event : Events) {
            if (std::holds_alternative<RunStarted>(event))
                shape += 'S';
            else if (std::holds_alternative<SampleRecorded>(event))
                shape += '.';
            else if (std::holds_alternative<RunEnded>(event))
                shape += 'E';
        }
        return shape;
    }
};

// Sets up a short C-V run of 2.5, 5, 7.5 and 10 mA, four samples, and keeps the ids of the
// subscriptions the tests make.
class SessionStream : public FaultRun {
protected:
    void SetUp() override {
        FaultRun::SetUp();
        Variables.Settling.SetValue(0.5f);
        Variables.ISetMax.SetValue(10.0f);
    }
    // The handlers refer to SeenEvents objects local to the test body, which are already gone
    // here. They must be unsubscribed before the base class's teardown can cause another event.
    void TearDown() override {
        for (const int id : Subscriptions)
            testSession().unsubscribe(id);
        FaultRun::TearDown();
    }

    // Keeps a reference to seen, so the controller must not be cycled once that object is out of
    // scope.
    void watch(SeenEvents& seen) {
        Subscriptions.push_back(testSession().subscribe(
            [&seen](const SessionEvent& event) { seen.Events.push_back(event); }));
    }

    std::vector<int> Subscriptions;
};

struct RunCase {
    const char* Name;
    RunKind Run;
    // A pointer to the settings member, not a name, because the run itself decides the file name;
    // it is read through Settings after the run.
    std::string CQuorinMetSettings::*FileName;
    size_t Samples;
    size_t Columns;  // all 34 variables, or the transient ones
};

// GoogleTest prints the parameter with this in its messages.
std::ostream& operator<<(std::ostream& out, const RunCase& c) {
    return out << c.Name;
}

class SessionRun : public SessionStream, public ::testing::WithParamInterface<RunCase> {};

TEST_P(SessionRun, StartThenEverySampleAsTheFileHoldsItThenTheEnd) {
    const RunCase& c = GetParam();
    SeenEvents seen;
    watch(seen);
    ASSERT_EQ(testSession().commands().StartMeasurement(c.Run), "");
    ASSERT_TRUE(runUntilIdle(60000));

    const std::string path = Folder.file(Settings.*c.FileName);
    const std::string bytes = readBytes(path);
    const ResultFileRead file = readResultFile(path);
    ASSERT_TRUE(file.complete()) << file.Problem;
    // Checked before the loops below use file rows and told samples with one index.
    ASSERT_EQ(file.Table.rows(), c.Samples);
    EXPECT_EQ(seen.runShape(), "S" + std::string(c.Samples, '.') + "E");

    const auto started = seen.all<RunStarted>();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0]->Run, c.Run);
    EXPECT_EQ(started[0]->Columns, file.Table.Names);
    EXPECT_EQ(started[0]->Columns.size(), c.Columns);

    // Header and rows byte for byte; each row's numbers as the file reader reads them.
    std::string told = bytes.substr(0, bytes.find("\r\n") + 2);
    const auto samples = seen.all<SampleRecorded>();
    for (size_t row = 0; row < samples.size(); ++row) {
        EXPECT_EQ(samples[row]->Run, c.Run);
        EXPECT_EQ(samples[row]->Row, static_cast<int32_t>(row));
        // The text brings its own line end; nothing is put between the rows.
        told += samples[row]->Text;
        ASSERT_EQ(samples[row]->Values.size(), file.Table.Names.size());
        // Compared without a tolerance, so the event must carry the number exactly as it reads
        // from the file's text.
        for (size_t column = 0; column < file.Table.Names.size(); ++column)
            EXPECT_EQ(samples[row]->Values[column], file.Table.Columns[column][row])
                << file.Table.Names[column] << " of row " << row;
    }
    // Header and told rows together make up the whole file, so the file holds nothing that
    // subscribers were not told.
    EXPECT_EQ(told, bytes);

    const auto ended = seen.all<RunEnded>();
    ASSERT_EQ(ended.size(), 1u);
    const RunOutcome& outcome = ended[0]->Outcome;
    EXPECT_EQ(outcome.Run, c.Run);
    EXPECT_EQ(outcome.End, RunEnd::Completed);
    EXPECT_EQ(outcome.Samples, static_cast<int32_t>(c.Samples));
    ASSERT_EQ(outcome.Files.size(), 3u)
        << "the result file, the table of the run's start and the run's figures";
    EXPECT_EQ(outcome.Files[0], path);
    // The told end is the processes' notice too, after the end itself.
    const int end = seen.indexOf<RunEnded>([](const RunEnded&) { return true; });
    const int notice =
        seen.indexOf<Notice>([&outcome](const Notice& n) { return n.Text == outcome.Text; });
    // A missing notice gives -1 and fails as well, since end is at least 0 once one RunEnded has
    // been seen.
    EXPECT_GT(notice, end);
}

INSTANTIATE_TEST_SUITE_P(Runs, SessionRun,
                         ::testing::Values(RunCase{"CurrentVoltage", RunKind::CurrentVoltage,
                                                   &CQuorinMetSettings::RecordFile, 4, 34},
                                           RunCase{"Transient", RunKind::Transient,
                                                   &CQuorinMetSettings::TransientFile, 100, 8}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(SessionStream, ALinkLostMidRunIsToldBeforeTheRunsEnd) {
    SeenEvents seen;
    watch(seen);
    // Up to 50 mA in steps of 2.5 mA is 20 samples, so the link goes at the second, long before
    // the run could end by itself.
    Variables.ISetMax.SetValue(50.0f);
    ASSERT_EQ(testSession().commands().StartMeasurement(RunKind::CurrentVoltage), "");
    ASSERT_TRUE(runUntil([&seen] { return seen.all<SampleRecorded>().size() >= 2; }, 20000));
    Sim.Faults.UnplugAfterMs = 1;
    ASSERT_TRUE(runUntilIdle(5000));

    const int end = seen.indexOf<RunEnded>([](const RunEnded&) { return true; });
    // Guards the index below: -1 turned into size_t would point far outside Events.
    ASSERT_GE(end, 0);
    EXPECT_EQ(std::get<RunEnded>(seen.Events[static_cast<size_t>(end)]).Outcome.End,
              RunEnd::LinkLost);
    const int lost = seen.indexOf<LinkChanged>(
        [](const LinkChanged& link) { return !link.Open && link.Seen == LinkState::Closed; });
    // Needed before the order is compared, because a loss never told gives -1 and would count as
    // earlier than the end.
    ASSERT_GE(lost, 0) << "the link's loss is told";
    EXPECT_LT(lost, end);
}

TEST_F(SessionStream, TwoSubscribersSeeTheSameSequence) {
    SeenEvents first;
    SeenEvents second;
    watch(first);
    watch(second);
    ASSERT_EQ(testSession().commands().StartMeasurement(RunKind::CurrentVoltage), "");
    ASSERT_TRUE(runUntilIdle(60000));
    EXPECT_EQ(first.runShape(), "S....E");
    // Must hold before the loop, which reads both lists at the same index.
    ASSERT_EQ(first.Events.size(), second.Events.size());
    for (size_t i = 0; i < first.Events.size(); ++i) {
        // Compares which kind of event each subscriber got at this place; the contents are
        // compared below for samples only.
        EXPECT_EQ(first.Events[i].index(), second.Events[i].index()) << i;
        const auto* a = std::get_if<SampleRecorded>(&first.Events[i]);
        const auto* b = std::get_if<SampleRecorded>(&second.Events[i]);
        if (a != nullptr && b != nullptr) {
            EXPECT_EQ(a->Text, b->Text) << i;
        }
    }
}

}  // namespace
