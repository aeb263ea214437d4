// The sanitizer build's leak check sees through Qt: a leak of ours in a slot that Qt's event
// loop calls is reported, while the same program without the leak ends cleanly.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "../platform/ChildProcess.h"

namespace {

using namespace std::chrono_literals;

// The sanitizers end a program with this code after a report.
constexpr int kLeakExitCode = 1;

struct ProbeCase {
    const char* Name;
    const char* Argument;
    int ExitCode;
};

std::ostream& operator<<(std::ostream& out, const ProbeCase& c) {
    return out << c.Name;
}

class LeakReport : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(LeakReport, FollowsWhetherTheSlotLeaked) {
    ChildProcess probe;
    ASSERT_TRUE(probe.start(QUORINMET_LEAK_PROBE, {GetParam().Argument}));
    EXPECT_EQ(probe.waitForExit(30s), GetParam().ExitCode);
}

INSTANTIATE_TEST_SUITE_P(Probes, LeakReport,
                         ::testing::Values(ProbeCase{"Freed", "free", 0},
                                           ProbeCase{"Leaked", "leak", kLeakExitCode}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
