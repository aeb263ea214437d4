// The real program where nobody can press OK: a SIGTERM whose settings write fails under the
// file size limit, and a second copy started in the same folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "../platform/ChildProcess.h"
#include "../platform/TempFolder.h"
#include "tests/smoke/ExitLimit.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kPollInterval = 20ms;
// A port number no simulator links, so the watchdog restarts the link every 2 s and writes the
// settings each time.
constexpr const char* kSettings = "[quorinmet]\r\nComPortNo=1999999\r\n";

class ProgramFaults : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::copy_file(QUORINMET_EXECUTABLE, program());
        writeBytes(settings(), kSettings);
    }

    std::string program() const { return Folder.file("quorinmet"); }
    std::string settings() const { return Folder.file("quorinmet.ini"); }

    bool start(ChildProcess& window) {
        return window.start(program(), {}, {"QT_QPA_PLATFORM=offscreen"}, Folder.Path);
    }

    // Waits until the condition holds or the limit passes.
    template <typename Condition>
    static bool waitFor(Condition condition, std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!condition()) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(kPollInterval);
        }
        return true;
    }

    bool settingsWritten() const {
        return readBytes(settings()).find("RecordIdx=") != std::string::npos;
    }

    // True when the process has the settings file's lock file open.
    bool holdsLockFile(pid_t pid) const {
        std::error_code failed;
        const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
        for (const auto& entry : std::filesystem::directory_iterator(fds, failed)) {
            const auto target = std::filesystem::read_symlink(entry.path(), failed);
            if (!failed && target.filename() == "quorinmet.ini.lock")
                return true;
        }
        return false;
    }

    TempFolder Folder;
};

// ulimit -f once sent SIGXFSZ, which ended the program and left quorinmet.ini.XXXXXX; and the
// error box of the failed close waited for an OK nobody gives.
TEST_F(ProgramFaults, SigtermWithAnUnwritableSettingsFileEndsAtOnceWithCodeOne) {
    ChildProcess window;
    ASSERT_TRUE(start(window));
    ASSERT_TRUE(waitFor([&] { return settingsWritten(); }, 10s)) << "the first link restart";
    const std::string before = readBytes(settings());
    const rlimit full{16, 16};
    ASSERT_EQ(prlimit(window.Pid, RLIMIT_FSIZE, &full, nullptr), 0);

    ASSERT_TRUE(window.signal(SIGTERM));
    EXPECT_EQ(window.waitForExit(kExitLimit), 1) << "exit code 1, neither a hang nor a signal";
    EXPECT_EQ(readBytes(settings()), before);
    for (const auto& entry : std::filesystem::directory_iterator(Folder.Path))
        EXPECT_EQ(entry.path().filename().string().rfind("quorinmet.ini.", 0) == 0 &&
                      entry.path().filename() != "quorinmet.ini.lock",
                  false)
            << "left behind: " << entry.path();
}

// Two copies in one folder once set each other's RecordIdx back: the second one runs without
// writing the settings file.
TEST_F(ProgramFaults, ASecondCopyNeverWritesTheSettingsFile) {
    ChildProcess first;
    ASSERT_TRUE(start(first));
    ASSERT_TRUE(waitFor([&] { return settingsWritten(); }, 10s));
    ChildProcess second;
    ASSERT_TRUE(start(second));
    ASSERT_TRUE(waitFor([&] { return holdsLockFile(second.Pid); }, 10s))
        << "the second copy has opened its settings";
    // The first copy goes without writing anything more; the second would write at its next
    // link restart (every 2 s) and at its close.
    ASSERT_TRUE(first.signal(SIGKILL));
    EXPECT_EQ(first.waitForExit(kExitLimit), 128 + SIGKILL);
    writeBytes(settings(), kSettings);
    std::this_thread::sleep_for(5s);
    ASSERT_TRUE(second.signal(SIGTERM));
    EXPECT_EQ(second.waitForExit(kExitLimit), 0);
    EXPECT_EQ(readBytes(settings()), kSettings);
}

}  // namespace
