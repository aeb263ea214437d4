// The quorinmet program with the quorinmet-sim program on its port: it writes the start-up
// values and polls, ends cleanly on SIGTERM and leaves its settings file with every key.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../platform/ChildProcess.h"
#include "../platform/TempFolder.h"
#include "platform/IniFile.h"
#include "tests/smoke/ExitLimit.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kStartLimit = 5s;
// The window's start under the sanitizers on a busy machine takes a few seconds.
constexpr auto kWireLimit = 60s;
constexpr auto kTraceCheckInterval = 20ms;
constexpr const char* kPortNo = "7";

// The start-up writes of the default table, then the first polls.
const std::vector<std::string> kExpectedLines = {
    "HVConEna=1",  "ISet=25",         "IAcSet=25", "GenFreq=25", "DemodFreq=25", "DemodBW=350",
    "LoopQuery=0", "LoopQueryTime=0", "HVSet?",    "ISense?",    "VSense?",      "RDc?",
    "RAc?"};

const std::vector<std::string> kSettingsKeys = {
    "ComPortNo",     "FormTop",   "FormLeft",       "DataSetFile",  "RecordFile",
    "TransientFile", "RecordIdx", "RecordDateTime", "AddRecordIdx", "AddRecordDateTime",
    "ActTab",        "ActPage",   "LoadDataSet"};

// The lines the host sent, from the simulator's trace ("<microseconds> <line>" per line).
std::vector<std::string> tracedLines(const std::string& path) {
    std::vector<std::string> lines;
    std::istringstream trace(readBytes(path));
    std::string entry;
    while (std::getline(trace, entry))
        lines.push_back(entry.substr(entry.find(' ') + 1));
    return lines;
}

bool containsAll(const std::vector<std::string>& lines, const std::vector<std::string>& wanted) {
    for (const std::string& line : wanted)
        if (std::find(lines.begin(), lines.end(), line) == lines.end())
            return false;
    return true;
}

TEST(ProgramSmoke, PollsTheSimulatorAndWritesItsSettingsOnSigterm) {
    // The program finds ports/COM<n> and its settings file in its own folder, so a copy of it
    // runs from the test's folder.
    TempFolder folder;
    const std::string program = folder.file("quorinmet");
    std::filesystem::copy_file(QUORINMET_EXECUTABLE, program);
    writeBytes(folder.file("quorinmet.ini"),
               std::string("[quorinmet]\r\nComPortNo=") + kPortNo + "\r\n");
    const std::string trace = folder.file("wire.trace");

    ChildProcess simulator;
    ASSERT_TRUE(simulator.start(QUORINMET_SIM_EXECUTABLE,
                                {"--dir", folder.Path, "--port", kPortNo, "--trace", trace}));
    ASSERT_EQ(simulator.readLine(kStartLimit).rfind("/dev/pts/", 0), 0u)
        << "the simulator has linked ports/COM" << kPortNo;

    ChildProcess window;
    ASSERT_TRUE(window.start(program, {}, {"QT_QPA_PLATFORM=offscreen"}, folder.Path));
    const auto deadline = std::chrono::steady_clock::now() + kWireLimit;
    int ended = -1;
    while (!containsAll(tracedLines(trace), kExpectedLines) &&
           std::chrono::steady_clock::now() < deadline && (ended = window.waitForExit(0ms)) == -1)
        std::this_thread::sleep_for(kTraceCheckInterval);
    const std::vector<std::string> lines = tracedLines(trace);
    ASSERT_TRUE(containsAll(lines, kExpectedLines))
        << "the simulator saw " << lines.size() << " lines; the program's exit: " << ended;

    ASSERT_TRUE(window.signal(SIGTERM));
    EXPECT_EQ(window.waitForExit(kExitLimit), 0);
    const platform::IniFile settings(folder.file("quorinmet.ini"));
    for (const std::string& key : kSettingsKeys)
        EXPECT_NE(settings.ReadString("quorinmet", key, "<missing>"), "<missing>") << key;
    EXPECT_EQ(settings.ReadString("quorinmet", "ComPortNo", ""), kPortNo);

    ASSERT_TRUE(simulator.signal(SIGTERM));
    EXPECT_EQ(simulator.waitForExit(kExitLimit), 0);
    struct stat link {};
    EXPECT_NE(lstat(folder.file(std::string("ports/COM") + kPortNo).c_str(), &link), 0)
        << "the simulator removed its link";
}

}  // namespace
