// The controller cycle: start-up, watchdog, hold-offs, grid follow-up, mirroring and panel choice.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "control/Commands.h"
#include "control/Controller.h"
#include "model/VariableTable.h"
#include "platform/LocalClock.h"
#include "platform/WriteError.h"
#include "records/QuorinMetDevice.h"
#include "records/Settings.h"
#include "store/SettingsFile.h"
#include "tests/platform/TempFolder.h"

namespace {

// Drives the controller tick by tick and checks what it does to the shared records and asks of the
// window. A fixture sets port number 0, pins the local clock to the time returned here and
// connects a recording log to the window's slots. Since port 0 cannot be opened, most tests start
// with one tick and then mark the port as open, so that the next tick gets past the watchdog. The
// tests then plant values in the global settings, device record, variables or controller, tick
// again, and compare the log and the controller's fields.
platform::LocalDateTime fixedNow() {
    return {2026, 12, 16, 12, 0, 0};
}

// What the window was asked to do, in order.
struct WindowLog {
    std::vector<std::string> calls;
    std::vector<std::pair<int, CQuorinMetDataItem*>> bound;
    std::vector<std::pair<int, bool>> shown;
    std::vector<std::pair<ComboBox, int>> selected;
    std::vector<int> redrawnRows;

    // The slots keep a pointer to this log, so it must stay at the same address for as long as the
    // controller may call them.
    void attach(WindowSlots& w) {
        w.RefreshPanels = [this] { calls.push_back("refresh"); };
        w.ChainPanels = [this] { calls.push_back("chain"); };
        w.BindPanel = [this](int i, CQuorinMetDataItem* v) { bound.emplace_back(i, v); };
        w.ShowPanel = [this](int i, bool visible) { shown.emplace_back(i, visible); };
        w.WriteGridHeader = [this] { calls.push_back("header"); };
        w.RedrawGrid = [this](int v, int c) {
            calls.push_back("grid " + std::to_string(v) + " " + std::to_string(c));
            // A refill of the whole grid comes with row -1 and is left to the call list; only real
            // variable rows are collected here.
            if (v >= 0)
                redrawnRows.push_back(v);
        };
        w.ShowSettings = [this] { calls.push_back("show settings"); };
        w.TakeSettings = [this] { calls.push_back("take settings"); };
        w.SelectComboItem = [this](ComboBox c, int i) { selected.emplace_back(c, i); };
        w.MoveWindow = [this](int top, int left) {
            calls.push_back("move " + std::to_string(top) + " " + std::to_string(left));
        };
    }
    // Assigns into the same object, so the slots attached earlier go on writing to this log.
    void clear() { *this = WindowLog{}; }
    int count(const std::string& call) const {
        int n = 0;
        for (const std::string& c : calls)
            n += c == call ? 1 : 0;
        return n;
    }
};

class ControllerCycle : public ::testing::Test {
protected:
    void SetUp() override {
        Settings.ComPortNo = 0;  // names no device, so no test touches real hardware
        platform::LocalNow = &fixedNow;
        log.attach(Controller.Window);
    }

    // First tick (start-up on the new port number), then pretend the port opened.
    void startWithOpenPort() {
        // The failed opening in this tick leaves the link hold-off running. It is zeroed below
        // because the watchdog is not tested while it runs, and the log is emptied so that
        // start-up's calls do not count in the test.
        Tick();
        Controller.OpenPortNo = 1;
        Controller.LinkHoldOff = 0;
        log.clear();
    }

    WindowLog log;
};

TEST_F(ControllerCycle, StartUpRebuildsAndRefillsInOrder) {
    Settings.FormTop = 40;
    Settings.FormLeft = 70;
    Settings.ActPage = 3;
    StartUp();
    const std::vector<std::string> expected = {"header", "grid -1 -1", "chain", "move 40 70"};
    EXPECT_EQ(log.calls, expected);
    const std::vector<std::pair<ComboBox, int>> combos = {
        {ComboBox::LowLevel, 0}, {ComboBox::HighLevel, 0}, {ComboBox::Group, 3}};
    EXPECT_EQ(log.selected, combos);
    EXPECT_EQ(QuorinMetDevice.Count, kDefaultVariableCount);
    EXPECT_EQ(Controller.OpenPortNo, -1) << "port 0 cannot be opened";
    // The group box already shows 3 while the shown group is still -1; the two differ, so choosing
    // the panels is left to a later tick.
    EXPECT_EQ(Controller.ShownActPage, -1);
    EXPECT_EQ(Controller.PanelsInUse, 10);
}

TEST_F(ControllerCycle, FirstTickStartsUpOnThePortNumber) {
    Tick();
    EXPECT_EQ(Controller.LastPortNo, 0);
    // Both start-ups fall in one tick: the new port number causes the first, and the port that did
    // not open then sets off the watchdog.
    EXPECT_EQ(log.count("header"), 2) << "port change start-up, then the watchdog's restart";
    EXPECT_EQ(Controller.LinkHoldOff, kLinkHoldOff) << "the port could not be opened";
    EXPECT_EQ(Controller.WatchdogRestarts, 1);
}

TEST_F(ControllerCycle, AHungUpDeviceRestartsAtOnceAndIsNotSilence) {
    startWithOpenPort();
    ASSERT_TRUE(Controller.Port);
    // No message counters are raised here, so the restart in the next tick comes from this flag
    // and not from unanswered messages.
    Controller.Port->Gone = true;
    const int32_t restartsBefore = Controller.WatchdogRestarts;
    Tick();
    EXPECT_EQ(Controller.LinkHoldOff, kLinkHoldOff);
    EXPECT_EQ(Controller.WatchdogRestarts, restartsBefore + 1);
}

TEST_F(ControllerCycle, WatchdogFiresAboveOneHundredUnansweredMessages) {
    startWithOpenPort();
    // Exactly 100 unanswered messages are still tolerated; the second part sends one more, and 101
    // sets off the restart.
    QuorinMetDevice.TxCount = 100;
    QuorinMetDevice.RxCount = 0;
    Tick();
    EXPECT_EQ(Controller.LinkHoldOff, 0);

    startWithOpenPort();
    QuorinMetDevice.TxCount = 101;
    QuorinMetDevice.RxCount = 0;
    const int32_t restartsBefore = Controller.WatchdogRestarts;
    // The clock is pinned to noon, so finding 4711 in LastRestart shows that the watchdog took the
    // stamp as it stood, before the tick renewed it.
    Controller.DateTimeStamp = 4711;
    Tick();
    EXPECT_EQ(Controller.LinkHoldOff, kLinkHoldOff);
    EXPECT_EQ(log.count("take settings"), 1);
    EXPECT_EQ(log.count("header"), 1) << "StartUp ran";
    EXPECT_EQ(QuorinMetDevice.TxCount, 0);
    EXPECT_EQ(Controller.WatchdogRestarts, restartsBefore + 1);
    EXPECT_EQ(Controller.LastRestart, 4711u) << "the stamp of the tick that restarted";

    // The difference is taken in 32 bits: counters that wrapped still compare right.
    startWithOpenPort();
    // Worked through: -2147483598 - 2147483647 is -4294967245, and adding 2^32 gives 51, which is
    // below the limit.
    QuorinMetDevice.TxCount = INT32_MIN + 50;
    QuorinMetDevice.RxCount = INT32_MAX;
    Tick();
    EXPECT_EQ(Controller.LinkHoldOff, 0) << "difference 51";
}

// Every restart writes the settings, every 2 s while no device is there: a file that cannot be
// written is told once until a write succeeds again, and the link is restarted all the same.
TEST_F(ControllerCycle, ARefusedSettingsWriteIsToldOnceAndTheRestartGoesOn) {
    const TempFolder folder;
    const std::string path = folder.file("quorinmet.ini");
    QuorinMetVars.Open(path, "quorinmet");
    Settings.ComPortNo = 0;  // no device: the watchdog restarts every 2 s
    std::vector<std::string> reported;
    Commands.ReportError = [&](const std::string& message) { reported.push_back(message); };
    // Time is counted in nominal tick intervals and nothing waits: at 20 ms a tick, 10000 ms are
    // 500 calls.
    const auto tickFor = [](int ms) {
        for (int elapsed = 0; elapsed < ms; elapsed += kTickInterval)
            Tick();
    };

    ASSERT_EQ(mkdir(path.c_str(), 0755), 0);  // a folder where the file belongs
    tickFor(10000);
    EXPECT_EQ(reported, std::vector<std::string>{"Unable to write to " + path +
                                                 ": a folder, not a regular file"});
    // One restart every 2 s gives at least five in 10 s, yet only one message was reported above.
    EXPECT_GE(Controller.WatchdogRestarts, 5);
    EXPECT_EQ(log.count("header"), Controller.WatchdogRestarts + 1)
        << "every restart reopened the port (and the first tick's start-up)";

    // Removing a folder this way works only while it is empty, so this also shows that the refused
    // writes left nothing inside.
    ASSERT_EQ(rmdir(path.c_str()), 0);
    // Slightly longer than one hold-off, so at least one restart, and with it one settings write,
    // falls into this stretch.
    tickFor(2100);
    EXPECT_NE(readBytes(path).find("ComPortNo=0"), std::string::npos);
    EXPECT_EQ(reported.size(), 1u);

    ASSERT_EQ(unlink(path.c_str()), 0);
    ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
    tickFor(2100);
    EXPECT_EQ(reported.size(), 2u) << "refused again after a write succeeded: told again";

    // Without a receiver the error reaches the caller, after the restart.
    Commands.ReportError = nullptr;
    // The refusal reported just before has set this flag. Cleared, the next refused write counts
    // as a first one again and is not passed over in silence.
    Controller.SettingsRefusalReported = false;
    const int startUps = log.count("header");
    bool thrown = false;
    // Stops at the first exception, so the start-up count below covers a single restart.
    for (int elapsed = 0; elapsed < 2100 && !thrown; elapsed += kTickInterval) {
        try {
            Tick();
        } catch (const platform::WriteError&) {
            thrown = true;
        }
    }
    EXPECT_TRUE(thrown);
    // The port was reopened although the write failed: the exception leaves the tick only after
    // start-up has run.
    EXPECT_EQ(log.count("header"), startUps + 1);
}

TEST_F(ControllerCycle, NothingAfterTheWatchdogRunsInItsTick) {
    startWithOpenPort();
    // The stamp, both states and the page are each set to something a full tick would act on, so
    // that any later step that still ran would show in the checks below.
    Controller.DateTimeStamp = 7;
    QuorinMetDevice.LowState = 16;
    QuorinMetDevice.HighState = 96;
    Settings.ActPage = 2;
    QuorinMetDevice.TxCount = 500;
    Tick();
    EXPECT_EQ(Controller.DateTimeStamp, 7u);
    EXPECT_TRUE(log.bound.empty());
    EXPECT_TRUE(log.shown.empty());
    EXPECT_EQ(Controller.ShownLowState, 0);
    EXPECT_EQ(Controller.ShownHighState, 0);
    EXPECT_EQ(log.count("show settings"), 0);
    EXPECT_EQ(Variables.HVSet.Control, 1) << "the table's value, not yet derived from HVConEna";
    EXPECT_EQ(QuorinMetDevice.TxCount, 0) << "no polling after the restart";
    EXPECT_EQ(QuorinMetDevice.LowState, 16) << "a restart keeps the process states";
}

TEST_F(ControllerCycle, LinkHoldOffCountsDownByTheNominalInterval) {
    startWithOpenPort();
    Controller.LinkHoldOff = 30;
    // Far above the limit of 100, so only the running hold-off keeps the watchdog from restarting
    // in the next two ticks.
    QuorinMetDevice.TxCount = 1000;  // the watchdog is not tested while holding
    Tick();
    EXPECT_EQ(Controller.LinkHoldOff, 10);
    Tick();
    // 10 less an interval of 20 stops at 0 and does not go negative. The tick that uses up the
    // hold-off does not yet test the watchdog; the following one does.
    EXPECT_EQ(Controller.LinkHoldOff, 0);
    EXPECT_EQ(Controller.DateTimeStamp, 46372u * 86400u + 12u * 3600u) << "the tick ran to the end";
    Tick();
    EXPECT_EQ(Controller.LinkHoldOff, kLinkHoldOff) << "watching again";
}

TEST_F(ControllerCycle, PortNumberChangeRestartsEvenWhileHolding) {
    startWithOpenPort();
    Controller.LinkHoldOff = 1000;
    // Differs from the last port number, 0, and like it names no device.
    Settings.ComPortNo = -5;
    Tick();
    EXPECT_EQ(Controller.LastPortNo, -5);
    EXPECT_EQ(log.count("header"), 1);
    // 1000 less one interval of 20: the start-up leaves a running hold-off as it is, and the
    // watchdog adds no second start-up.
    EXPECT_EQ(Controller.LinkHoldOff, 980);
}

TEST_F(ControllerCycle, GridRowsFollowChangesExceptDuringTheHoldOff) {
    startWithOpenPort();
    // Spends one tick on whatever start-up left pending before the log is emptied and the change
    // is made.
    Tick();
    log.clear();
    Variables.ISet.SetValue(7);
    Tick();
    // Row 2 is the place of ISet in the variable list.
    EXPECT_NE(std::find(log.redrawnRows.begin(), log.redrawnRows.end(), 2), log.redrawnRows.end());
    // A row is up to date when its grid count has caught up with the variable's change count.
    EXPECT_EQ(Variables.ISet.GridCount, Variables.ISet.ChangeCount);

    // Lasts two ticks of 20 ms, which are the two that follow the change.
    Controller.GridHoldOff = 40;
    log.clear();
    Variables.ISet.SetValue(8);
    Tick();
    Tick();
    EXPECT_EQ(Controller.GridHoldOff, 0);
    EXPECT_EQ(std::find(log.redrawnRows.begin(), log.redrawnRows.end(), 2), log.redrawnRows.end());
    Tick();
    EXPECT_EQ(std::find(log.redrawnRows.begin(), log.redrawnRows.end(), 2), log.redrawnRows.end())
        << "the change was caught up during the hold-off and is not redrawn afterwards";
}

TEST_F(ControllerCycle, StateMirrorSelectsTheGroupItemOrKeepsIt) {
    startWithOpenPort();
    // 17 is 0x11; its upper bits, 0x10, select item 1 of the box, and the low bits do not matter.
    QuorinMetDevice.LowState = 17;     // an unlisted code stays where it is
    QuorinMetDevice.HighState = 0x47;  // upper bits match no item
    Tick();
    const std::vector<std::pair<ComboBox, int>> expected = {{ComboBox::LowLevel, 1}};
    EXPECT_EQ(log.selected, expected);
    EXPECT_EQ(Controller.ShownLowState, 17);
    // The full code is remembered even when no item matched, so an unknown state is not looked up
    // again in every tick.
    EXPECT_EQ(Controller.ShownHighState, 0x47);
    log.clear();
    Tick();
    EXPECT_TRUE(log.selected.empty()) << "unchanged states are not mirrored again";
}

TEST_F(ControllerCycle, HighVoltageControlFollowsTheEnable) {
    startWithOpenPort();
    const struct {
        float enable;
        // A NaN must count as not enabled. It compares unequal to zero, so a plain test for
        // non-zero would take it as enabled. From the second case on, each one flips the control
        // value left by the one before.
        int32_t control;
    } cases[] = {{0, 1}, {1, 0}, {std::nanf(""), 1}, {0.5f, 0}};
    for (const auto& c : cases) {
        Variables.HVConEna.SetValue(c.enable);
        Tick();
        EXPECT_EQ(Variables.HVSet.Control, c.control) << c.enable;
    }
}

TEST_F(ControllerCycle, GroupChoiceBindsTheFirstTenMembersAndHidesTheRest) {
    startWithOpenPort();
    Settings.ActPage = 6;  // Transients: Settling, Time, Points, Progress
    Tick();
    ASSERT_EQ(log.bound.size(), 4u);
    EXPECT_EQ(log.bound[0].second, &Variables.Settling);
    EXPECT_EQ(log.bound[3].second, &Variables.Progress);
    // Every one of the ten panels is told whether to show, while only those with a member are
    // bound.
    ASSERT_EQ(log.shown.size(), 10u);
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(log.shown[k], std::make_pair(k, k < 4));
    EXPECT_EQ(Controller.PanelsInUse, 4);

    // Twelve members for ten panels: the bit is added to the existing masks, and items 10 and 11
    // find no panel.
    for (int i = 0; i < 12; ++i)
        QuorinMetDevice.Items[i]->TabMask |= 1 << 2;
    Settings.ActPage = 2;
    log.clear();
    Tick();
    ASSERT_EQ(log.bound.size(), 10u);
    EXPECT_EQ(log.bound[9].second, QuorinMetDevice.Items[9]);
    EXPECT_EQ(Controller.PanelsInUse, 10);

    // A cleared selection (-1) selects group bit 31.
    Variables.LoopQuery.TabMask = static_cast<int32_t>(0x80000000u);
    Settings.ActPage = -1;
    log.clear();
    Tick();
    ASSERT_EQ(log.bound.size(), 1u);
    EXPECT_EQ(log.bound[0].second, &Variables.LoopQuery);

    // The page is still -1, equal to the group shown, so this tick has nothing to choose.
    log.clear();
    Tick();
    EXPECT_TRUE(log.bound.empty()) << "the same group is not chosen again";
}

}  // namespace
