// A headless controller linked to the in-process simulator over a real pseudo-terminal, on a fake
// clock.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "../platform/TempFolder.h"
#include "core/Controller.h"
#include "core/QuorinMetDevice.h"
#include "core/Settings.h"
#include "model/VariableTable.h"
#include "platform/ExecutablePath.h"
#include "platform/TickCount.h"
#include "process/HighLevelProcess.h"
#include "process/LowLevelProcess.h"
#include "sim/InstrumentSimulator.h"
#include "sim/PortLink.h"
#include "store/SettingsFile.h"

class LinkedController : public ::testing::Test {
protected:
    static constexpr uint32_t kStartMs = 5000;
    static inline uint32_t FakeNow = kStartMs;
    static uint32_t fakeNow() { return FakeNow; }

    void SetUp() override {
        FakeNow = kStartMs;
        platform::TickSource = &fakeNow;
        Controller = CQuorinMetController{};
        QuorinMetDevice = CQuorinMetDevice{};
        Variables = CQuorinMetVariables{};
        LowLevelScratch = CLowLevelScratch{};
        HighLevelScratch = CHighLevelScratch{};
        QuorinMetVars.Open(Folder.file("quorinmet.ini"), "quorinmet");
        Settings.ComPortNo = portNumber();
        ASSERT_EQ(chdir(Folder.Path.c_str()), 0);

        Sim.KeepLines = 100000;
        ASSERT_TRUE(Sim.open());
        Link = std::make_unique<PortLink>(platform::executableDir(), Settings.ComPortNo);
        ASSERT_TRUE(Link->pointTo(Sim.slavePath()));
        Controller.Window.WriteGridHeader = [this] { ++StartUps; };
    }

    void TearDown() override {
        Controller = CQuorinMetController{};  // closes the port before the simulator goes
        platform::TickSource = &platform::monotonicTickCount;
        ASSERT_EQ(chdir("/"), 0);
    }

    // Each test process has its own port number, so parallel runs never share a link.
    static int32_t portNumber() { return 1000 + static_cast<int32_t>(getpid() % 100000); }

    // One 20 ms cycle of the controller, then the instrument's turn.
    void cycle() {
        FakeNow += kTickInterval;
        Tick();
        Sim.service(FakeNow);
        // A reopened instrument has a new pseudo-terminal; the link follows it as the program does.
        if (!Sim.slavePath().empty() && Sim.slavePath() != Link->Target)
            Link->pointTo(Sim.slavePath());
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
    InstrumentSimulator Sim;
    std::unique_ptr<PortLink> Link;
    int StartUps = 0;
};
