// The session: one at a time, the records afresh when it starts, and its subscribers served in
// order whatever they do inside their handlers.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "control/Controller.h"
#include "control/Session.h"
#include "model/VariableTable.h"
#include "process/DataFile.h"
#include "process/ProcessNotice.h"
#include "records/QuorinMetDevice.h"
#include "records/Settings.h"
#include "tests/support/RunWatch.h"
#include "tests/support/TestSession.h"

namespace {

// A short run announced as the machine announces it, and its news delivered.
void runOfTwoSamples() {
    announceStoppedRunOfTwoSamples();
    testSession().publishNews();
}

// Which kinds of events came, in order, as letters: S start, . sample, E end, N notice, L link,
// V values, C a cycle's end, P a plan's news.
std::string shapeOf(const std::vector<SessionEvent>& events) {
    std::string shape;
    for (const SessionEvent& event : events)
        shape +=
            "V"
            "L"
            "S"
            "."
            "E"
            "N"
            "C"
            "P"[event.index()];
    return shape;
}

// The run events alone.
std::string runShapeOf(const std::vector<SessionEvent>& events) {
    std::string shape = shapeOf(events);
    std::erase_if(shape, [](char kind) { return kind != 'S' && kind != '.' && kind != 'E'; });
    return shape;
}

class SessionTest : public ::testing::Test {
protected:
    RunFolders Folders;

    void SetUp() override {
        BuildDefaultTable(QuorinMetDevice);
        Folders.enter();
    }
    void TearDown() override { Folders.leave(); }
};

TEST_F(SessionTest, OnlyOneExistsAtATime) {
    EXPECT_THROW(Session second, std::logic_error);
    EXPECT_EQ(Session::active(), &testSession()) << "the first one stays";
}

TEST_F(SessionTest, ANewSessionStartsTheRecordsAsAtProgramStart) {
    Settings.ComPortNo = 7;
    Controller.WatchdogRestarts = 3;
    ProcessNotice.post("a file was lost");
    Session& fresh = startTestSession();
    EXPECT_EQ(Session::active(), &fresh);
    EXPECT_EQ(Settings.ComPortNo, CQuorinMetSettings{}.ComPortNo);
    EXPECT_EQ(Controller.WatchdogRestarts, 0);
    EXPECT_EQ(ProcessNotice.Serial, 0u);
    EXPECT_EQ(QuorinMetDevice.Count, 0);
}

TEST_F(SessionTest, NewsWaitsForTheDeliveryAndComesInOrder) {
    std::vector<SessionEvent> seen;
    testSession().subscribe([&seen](const SessionEvent& event) { seen.push_back(event); });
    RunEvent started;
    started.Run = RunKind::CurrentVoltage;
    RunEvents.Notify(started);
    EXPECT_TRUE(seen.empty()) << "nothing is told before the delivery";
    testSession().publishNews();
    EXPECT_EQ(shapeOf(seen), "SVL") << "the run's start, then the table's values and the link";
    const auto& changed = std::get<ValuesChanged>(seen[1]);
    EXPECT_EQ(changed.Values.size(), static_cast<size_t>(QuorinMetDevice.Count))
        << "a subscriber first learns every value";

    seen.clear();
    Variables.ISet.SetValue(12.5f);
    testSession().publishNews();
    ASSERT_EQ(shapeOf(seen), "V") << "the link did not change";
    const auto& values = std::get<ValuesChanged>(seen[0]).Values;
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(QuorinMetDevice.Items[values[0].Index], &Variables.ISet);
    EXPECT_EQ(values[0].Value, 12.5f);
}

TEST_F(SessionTest, ASubscriberMayLeaveInsideItsHandler) {
    Session& session = testSession();
    std::vector<SessionEvent> leaver;
    std::vector<SessionEvent> stayer;
    std::vector<SessionEvent> removed;
    int leaverId = 0;
    int removedId = 0;
    leaverId = session.subscribe([&](const SessionEvent& event) {
        leaver.push_back(event);
        session.unsubscribe(leaverId);
    });
    session.subscribe([&](const SessionEvent& event) {
        stayer.push_back(event);
        // Leaves another one, which then hears nothing more, this event included.
        session.unsubscribe(removedId);
    });
    removedId = session.subscribe([&](const SessionEvent& event) { removed.push_back(event); });
    runOfTwoSamples();
    EXPECT_EQ(leaver.size(), 1u);
    EXPECT_TRUE(removed.empty());
    EXPECT_EQ(runShapeOf(stayer), "S..E");
}

TEST_F(SessionTest, AHandlerThatCommandsATickIsServedInTurn) {
    Session& session = testSession();
    std::vector<SessionEvent> seen;
    bool ticked = false;
    session.subscribe([&](const SessionEvent& event) {
        seen.push_back(event);
        if (!ticked) {
            ticked = true;
            Controller.LastPortNo = Settings.ComPortNo;
            Controller.LinkHoldOff = 1000;
            session.tick();  // queues more news, delivered after this event
        }
    });
    runOfTwoSamples();
    EXPECT_EQ(runShapeOf(seen), "S..E") << shapeOf(seen);
}

TEST_F(SessionTest, NobodySubscribedKeepsNothingForLater) {
    runOfTwoSamples();
    std::vector<SessionEvent> seen;
    testSession().subscribe([&seen](const SessionEvent& event) { seen.push_back(event); });
    testSession().publishNews();
    EXPECT_EQ(runShapeOf(seen), "")
        << "a late subscriber hears no old run, only how things stand: " << shapeOf(seen);
    EXPECT_NE(shapeOf(seen).find('L'), std::string::npos);
}

// A cycle's news ends with every variable's value at its end; a subscriber that comes later hears
// every value (with its name) at its first delivery, not only those that change after.
TEST_F(SessionTest, EachCycleEndsWithItsValuesAndANewcomerHearsThemAll) {
    std::vector<SessionEvent> early;
    testSession().subscribe([&early](const SessionEvent& event) { early.push_back(event); });
    Controller.LastPortNo = Settings.ComPortNo;
    Controller.LinkHoldOff = 1000;  // no port opened, no restart
    Variables.ISet.SetValue(12.5f);
    testSession().tick();
    ASSERT_FALSE(early.empty());
    const auto* cycle = std::get_if<CycleEnded>(&early.back());
    ASSERT_NE(cycle, nullptr) << shapeOf(early);
    ASSERT_EQ(cycle->Values.size(), static_cast<size_t>(QuorinMetDevice.Count));
    EXPECT_EQ(cycle->Values[2], 12.5f);

    std::vector<SessionEvent> late;
    testSession().subscribe([&late](const SessionEvent& event) { late.push_back(event); });
    early.clear();
    testSession().tick();
    EXPECT_EQ(shapeOf(early), shapeOf(late));
    ASSERT_FALSE(late.empty());
    const auto* values = std::get_if<ValuesChanged>(&late.front());
    ASSERT_NE(values, nullptr) << shapeOf(late);
    ASSERT_EQ(values->Values.size(), static_cast<size_t>(QuorinMetDevice.Count));
    EXPECT_EQ(values->Values[2].Name, "ISet");
    EXPECT_EQ(values->Values[2].Value, 12.5f);
    EXPECT_EQ(shapeOf(late).back(), 'C');
}

// A run starts from fresh read-backs: every polled value taken by the instrument and every fast
// polled one answered at least once.
TEST_F(SessionTest, TheInstrumentIsInStepOnceEveryPolledValueIsTakenAndTheFastOnesAnswered) {
    const Session& session = testSession();
    EXPECT_FALSE(session.instrumentInStep()) << "a new table is not downloaded yet";
    for (int32_t i = 0; i < QuorinMetDevice.Count; ++i) {
        CQuorinMetDataItem& variable = *QuorinMetDevice.Items[i];
        variable.SyncCount = variable.ChangeCount;
        variable.Downloads = 1;
    }
    EXPECT_TRUE(session.instrumentInStep());
    Variables.ISet.SetValue(Variables.ISet.Value + 1);
    EXPECT_FALSE(session.instrumentInStep()) << "a value set and not yet taken";
    Variables.ISet.SyncCount = Variables.ISet.ChangeCount;
    ASSERT_TRUE(session.instrumentInStep());
    CQuorinMetDataItem* const* fast = std::find_if(
        QuorinMetDevice.Items.begin(), QuorinMetDevice.Items.begin() + QuorinMetDevice.Count,
        [](const CQuorinMetDataItem* v) { return (v->DwnlPriority & kPriorityHi) != 0; });
    ASSERT_NE(fast, QuorinMetDevice.Items.begin() + QuorinMetDevice.Count);
    (*fast)->Downloads = 0;
    EXPECT_FALSE(session.instrumentInStep()) << "a fast polled value never answered";
}

}  // namespace
