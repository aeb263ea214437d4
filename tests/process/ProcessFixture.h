// Test fixture for the processes: a fake tick clock, fresh globals and a scratch working folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "model/DerivedQuantities.h"
#include "model/VariableTable.h"
#include "platform/TickCount.h"
#include "process/HighLevelProcess.h"
#include "process/LowLevelProcess.h"
#include "records/QuorinMetDevice.h"
#include "records/Settings.h"
#include "tests/platform/TempFolder.h"
#include "tests/support/TestSession.h"

namespace processtest {

// The fake clock every test drives by hand.
inline uint32_t FakeNow = 0;
inline uint32_t fakeTickCount() {
    return FakeNow;
}

// The controller's cycle period, ms.
constexpr uint32_t kCycle = 20;
// More cycles than any run of the tests takes; a loop that reaches it has hung.
constexpr int kMaxCycles = 200000;
// Replies that answer every message a cycle can send.
constexpr int kAllReplies = 8;

class ProcessFixture : public ::testing::Test {
protected:
    void SetUp() override {
        resetGlobals();

        // Generated file names land in the current folder.
        savedCwd_ = std::filesystem::current_path();
        workDir_ = std::make_unique<TempFolder>();
        std::filesystem::current_path(workDir_->Path);
    }

    void TearDown() override {
        std::filesystem::current_path(savedCwd_);
        workDir_.reset();
    }

    // The program-wide state as at start, the default table with empty histories and the fake
    // clock at 0; table-driven tests call it before each row.
    void resetGlobals() {
        startTestSession();
        FakeNow = 0;
        platform::TickSource = &fakeTickCount;
        BuildDefaultTable(QuorinMetDevice);
    }

    // The polling engine as the processes see it: each of `replies` received lines counts
    // PendingValues down, never below 0.
    static void receiveReplies(int replies) {
        CQuorinMetDevice& d = QuorinMetDevice;
        for (int r = 0; r < replies; ++r)
            if (d.PendingValues != 0 && --d.PendingValues <= 0)
                d.PendingValues = 0;
    }

    // One controller cycle as far as the processes see it: the clock moves on, the replies come
    // in, the derived quantities run (the high-priority pass has wrapped), then both steps.
    void cycle(uint32_t ms = kCycle, int replies = 0) {
        FakeNow += ms;
        receiveReplies(replies);
        UpdateDerived();
        StepLowLevel(QuorinMetDevice);
        StepHighLevel(QuorinMetDevice, 0);
    }

    // Runs cycles until the high-level machine is idle; false when it is not within maxCycles.
    bool runToIdle(int maxCycles, uint32_t ms = kCycle, int replies = 0) {
        for (int i = 0; i < maxCycles; ++i) {
            cycle(ms, replies);
            if (QuorinMetDevice.HighState == 0)
                return true;
        }
        return false;
    }

    // The .dat files in the working folder.
    int dataFileCount() const {
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(workDir_->Path))
            if (entry.path().extension() == ".dat")
                ++count;
        return count;
    }

    // Lines of a file, each ended by CR LF.
    static int lineCount(const std::filesystem::path& path) {
        const std::string text = readBytes(path);
        int lines = 0;
        for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2))
            ++lines;
        return lines;
    }

private:
    std::unique_ptr<TempFolder> workDir_;
    std::filesystem::path savedCwd_;
};

}  // namespace processtest
