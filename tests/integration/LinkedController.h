// A headless controller linked to the in-process simulator over a real pseudo-terminal, on a fake
// clock.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../platform/TempFolder.h"
#include "control/Controller.h"
#include "model/VariableTable.h"
#include "platform/ExecutablePath.h"
#include "platform/TickCount.h"
#include "platform/WriteError.h"
#include "process/HighLevelProcess.h"
#include "process/LowLevelProcess.h"
#include "records/QuorinMetDevice.h"
#include "records/Settings.h"
#include "sim/InstrumentSimulator.h"
#include "sim/PortLink.h"
#include "store/SettingsFile.h"
#include "tests/support/TestSession.h"

class LinkedController : public ::testing::Test {
protected:
    static constexpr uint32_t kStartMs = 5000;
    static inline uint32_t FakeNow = kStartMs;
    static uint32_t fakeNow() { return FakeNow; }

    void SetUp() override {
        FakeNow = kStartMs;
        platform::TickSource = &fakeNow;
        // A run's journal that cannot stay in its folder goes to the data folder: this test's own.
        setenv("XDG_DATA_HOME", DataHome.Path.c_str(), 1);
        useSettingsFile(Folder.file("quorinmet.ini"));
        ASSERT_EQ(chdir(Folder.Path.c_str()), 0);

        Sim.KeepLines = 100000;
        ASSERT_TRUE(Sim.open());
        Link = std::make_unique<PortLink>(platform::executableDir(), Settings.ComPortNo);
        ASSERT_TRUE(Link->pointTo(Wiring.file("instrument")));
        followInstrument();
        Controller.Window.WriteGridHeader = [this] { ++StartUps; };
    }

    void TearDown() override {
        endTestSession();  // closes the port before the simulator goes
        unsetenv("XDG_DATA_HOME");
        ASSERT_EQ(chdir("/"), 0);
        for (const std::string& message : ErrorBoxes)
            ADD_FAILURE() << "error box nobody expected: " << message;
    }

    // Binds the settings values to the settings file at path, as the program does at start (the
    // values go back to their defaults and are read from it), on this test's port.
    void useSettingsFile(const std::string& path) {
        QuorinMetVars.Open(path, "quorinmet");
        Settings.ComPortNo = portNumber();
    }

    // Each test process has its own port number, so parallel runs never share a link.
    static int32_t portNumber() { return 1000 + static_cast<int32_t>(getpid() % 100000); }

    // Runs an event (a timer tick, an operator action) as the event loop does: a refused
    // settings or data set write ends it, and its message goes to the error box.
    void event(const std::function<void()>& handler) {
        try {
            handler();
        } catch (const platform::WriteError& error) {
            ErrorBoxes.push_back(error.what());
        }
    }

    // The error box messages shown so far, oldest first; any a test does not take fails it.
    std::vector<std::string> takeErrorBoxes() { return std::exchange(ErrorBoxes, {}); }

    // One 20 ms cycle of the controller, then the instrument's turn.
    void cycle() {
        FakeNow += kTickInterval;
        event(Tick);
        Sim.service(FakeNow);
        followInstrument();
    }

    // The port link reaches the pseudo-terminal through a link of this test's own, which goes
    // with an unplugged instrument and follows a reopened one. The port link dangles meanwhile,
    // as for a real adapter, but never reaches a pseudo-terminal that another test has got under
    // the same number in the meantime.
    void followInstrument() {
        if (Sim.slavePath() == InstrumentPath)
            return;
        const std::string link = Wiring.file("instrument");
        unlink(link.c_str());
        InstrumentPath = Sim.slavePath();
        if (!InstrumentPath.empty()) {
            ASSERT_EQ(symlink(InstrumentPath.c_str(), link.c_str()), 0);
        }
    }

    void runFor(uint32_t ms) {
        for (uint32_t elapsed = 0; elapsed < ms; elapsed += kTickInterval)
            cycle();
    }

    // Cycles until the condition holds or the time limit passes; true when it held.
    template <typename Condition>
    bool runUntil(Condition condition, uint32_t limitMs) {
        for (uint32_t elapsed = 0; elapsed < limitMs; elapsed += kTickInterval) {
            cycle();
            if (condition())
                return true;
        }
        return false;
    }

    bool runUntilIdle(uint32_t limitMs) {
        return runUntil(
            [] { return QuorinMetDevice.HighState == 0 && QuorinMetDevice.LowState == 0; },
            limitMs);
    }

    std::vector<std::string> wire() const {
        return std::vector<std::string>(Sim.ReceivedLines.begin(), Sim.ReceivedLines.end());
    }

    int count(const std::string& line) const {
        int n = 0;
        for (const std::string& received : Sim.ReceivedLines)
            n += received == line ? 1 : 0;
        return n;
    }

    TempFolder Folder;
    TempFolder DataHome;
    // Holds only the link to the instrument, which a test reading Folder must not open.
    TempFolder Wiring;
    std::string InstrumentPath;
    InstrumentSimulator Sim;
    std::unique_ptr<PortLink> Link;
    int StartUps = 0;
    std::vector<std::string> ErrorBoxes;
};
