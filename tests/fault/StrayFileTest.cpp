// Stray things where the program expects its files: a folder, a FIFO, a link to an endless
// device, a huge file. Start-up neither crashes nor hangs, memory stays bounded, and the link
// polls as usual.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "FaultRun.h"
#include "rtf/AboutText.h"
#include "store/DataSetFile.h"

namespace {

enum class Stray { Folder, Fifo, EndlessDevice, Huge };
constexpr off_t kHugeBytes = 20 * 1024 * 1024;

struct StrayCase {
    const char* Name;
    Stray What;
    const char* Reason;  // why a write to it is refused
};

std::ostream& operator<<(std::ostream& out, const StrayCase& c) {
    return out << c.Name;
}

class StrayFile : public FaultRun, public ::testing::WithParamInterface<StrayCase> {
protected:
    // Puts the stray thing at the path.
    void place(const std::string& path) {
        switch (GetParam().What) {
            case Stray::Folder:
                ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
                break;
            case Stray::Fifo:
                ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
                break;
            case Stray::EndlessDevice:
                ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0);
                break;
            case Stray::Huge:
                writeBytes(path, "");
                ASSERT_EQ(truncate(path.c_str(), kHugeBytes), 0);
                break;
        }
    }

    // The link still polls the instrument.
    void expectPolling() {
        const int32_t downloads = Variables.ISense.Downloads;
        EXPECT_TRUE(runUntil([&] { return Variables.ISense.Downloads > downloads; }, 1000));
    }
};

class StrayAboutFile : public StrayFile {};
class StrayIniFile : public StrayFile {};

// The stray thing stands in the current folder, so the installed text behind it is not shown.
TEST_P(StrayAboutFile, GivesAShortPageAtOnce) {
    const std::string path = Folder.file("quorin_web.rtf");
    place(path);
    const std::string installed = Folder.file("installed.rtf");
    writeBytes(installed, "{\\rtf1 Installed text}");
    EXPECT_NE(aboutTextHtml({Folder.file("absent.rtf"), installed}).find("Installed text"),
              std::string::npos);
    const auto start = std::chrono::steady_clock::now();
    const std::string html = aboutTextHtml({path, installed});
    // Far below the start-up goal of 300 ms; a FIFO would block the open forever.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
    if (GetParam().What == Stray::Huge)
        EXPECT_NE(html.find("too large"), std::string::npos);
    else
        EXPECT_EQ(html, "");
    expectPolling();
}

TEST_P(StrayIniFile, DataSetFileLoadsAsEmptyAtStartUp) {
    Settings.DataSetFile = Folder.file("run.dsf");
    Settings.LoadDataSet = 1;
    place(Settings.DataSetFile);
    event(StartUp);
    EXPECT_EQ(Variables.ISetMin.Value, 2.5f) << "the default table stands";
    expectPolling();
}

TEST_P(StrayIniFile, SettingsFileReadsAsDefaultsAndIsNotOverwritten) {
    const std::string path = Folder.file("stray.ini");
    place(path);
    useSettingsFile(path);
    EXPECT_EQ(Settings.RecordIdx, 0);
    event([] { QuorinMetVars.WriteAll(); });
    EXPECT_EQ(takeErrorBoxes(),
              std::vector<std::string>{"Unable to write to " + path + ": " + GetParam().Reason});
    struct stat info {};
    ASSERT_EQ(lstat(path.c_str(), &info), 0);
    if (GetParam().What == Stray::Huge)
        EXPECT_EQ(info.st_size, kHugeBytes) << "the huge file is left as it was";
    else
        EXPECT_FALSE(S_ISREG(info.st_mode)) << "the stray thing is left as it was";
    expectPolling();
}

const auto caseName = [](const auto& info) { return std::string(info.param.Name); };

const auto strayThings = ::testing::Values(
    StrayCase{"Folder", Stray::Folder, "a folder, not a regular file"},
    StrayCase{"Fifo", Stray::Fifo, "a FIFO, not a regular file"},
    StrayCase{"LinkToDevZero", Stray::EndlessDevice, "a character device, not a regular file"},
    StrayCase{"TwentyMegabytes", Stray::Huge, "larger than 16 MB"});

INSTANTIATE_TEST_SUITE_P(Things, StrayAboutFile, strayThings, caseName);
INSTANTIATE_TEST_SUITE_P(Things, StrayIniFile, strayThings, caseName);

}  // namespace
