// Files that cannot be written while the program runs: a lost record file is told on the Process
// page, a settings or data set file raises "Unable to write to <path>"; no file already there
// is harmed.
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "../platform/FileSizeLimit.h"
#include "FaultRun.h"
#include "process/ProcessNotice.h"
#include "process/ProcessStates.h"
#include "store/DataSetFile.h"

namespace {

// Running as root, a folder without write permission stops nothing; these stop root too.
enum class Obstacle {
    FolderGone,     // the file's folder does not exist (a record file's: the working folder)
    ParentIsAFile,  // a regular file stands where the file's folder should be
    PathIsAFolder,  // a folder has the file's name
    DiskFull,       // the file size limit, set just for the write
};

struct ObstacleCase {
    const char* Name;
    Obstacle Why;
    const char* Reason;  // the system's reason the save gives
};

std::ostream& operator<<(std::ostream& out, const ObstacleCase& c) {
    return out << c.Name;
}

// Far below every file written here.
constexpr rlim_t kFullDiskBytes = 64;

class RefusedWrite : public FaultRun, public ::testing::WithParamInterface<ObstacleCase> {
protected:
    // Where the target is written, with the obstacle in place.
    std::string placeObstacle(const std::string& name) {
        switch (GetParam().Why) {
            case Obstacle::FolderGone:
                return Folder.file("gone/" + name);
            case Obstacle::ParentIsAFile:
                writeBytes(Folder.file("file"), "x");
                return Folder.file("file/" + name);
            case Obstacle::PathIsAFolder:
                EXPECT_EQ(mkdir(Folder.file(name).c_str(), 0755), 0);
                return Folder.file(name);
            case Obstacle::DiskFull:
                return Folder.file(name);
        }
        return {};
    }

    // Takes the obstacle away again.
    void removeObstacle(const std::string& name) {
        switch (GetParam().Why) {
            case Obstacle::FolderGone:
                EXPECT_EQ(mkdir(Folder.file("gone").c_str(), 0755), 0);
                break;
            case Obstacle::ParentIsAFile:
                EXPECT_EQ(unlink(Folder.file("file").c_str()), 0);
                EXPECT_EQ(mkdir(Folder.file("file").c_str(), 0755), 0);
                break;
            case Obstacle::PathIsAFolder:
                EXPECT_EQ(rmdir(Folder.file(name).c_str()), 0);
                break;
            case Obstacle::DiskFull:
                break;
        }
    }

    // Runs the event that writes, with the disk full for just that event when the case asks.
    void writeEvent(const std::function<void()>& handler) {
        std::optional<FileSizeLimit> full;
        if (GetParam().Why == Obstacle::DiskFull)
            full.emplace(kFullDiskBytes);
        event(handler);
    }

    bool watchdogDue() const {
        return Controller.LinkHoldOff == 0 &&
               QuorinMetDevice.TxCount - QuorinMetDevice.RxCount > kWatchdogLimit;
    }
};

class RefusedRecordFile : public RefusedWrite {};
class RefusedSettingsFile : public RefusedWrite {};
class RefusedDataSetFile : public RefusedWrite {};

TEST_P(RefusedRecordFile, RunEndsSilentlyAndTheNameIsTakenAllTheSame) {
    if (GetParam().Why == Obstacle::FolderGone) {
        // Record files go to the working folder, which vanishes under the program.
        ASSERT_EQ(mkdir(Folder.file("work").c_str(), 0755), 0);
        ASSERT_EQ(chdir(Folder.file("work").c_str()), 0);
        ASSERT_EQ(rmdir(Folder.file("work").c_str()), 0);
    } else {
        placeObstacle("record_0001.dat");
    }
    Variables.Settling.SetValue(0.5f);
    Variables.ISetMax.SetValue(7.5f);
    QuorinMetDevice.HighState = kHighCvStart;
    ASSERT_TRUE(runUntil([] { return QuorinMetDevice.HighState == kHighCvWrite; }, 20000));
    const auto before = folderContents(Folder.Path);

    writeEvent([this] { cycle(); });

    EXPECT_TRUE(ErrorBoxes.empty()) << "a lost record file holds no box over the cycle";
    EXPECT_NE(ProcessNotice.Text.find("record_0001.dat"), std::string::npos)
        << "the operator is told which file was lost: " << ProcessNotice.Text;
    EXPECT_EQ(QuorinMetDevice.HighState, kHighIdle);
    EXPECT_EQ(Variables.Progress.Value, 0.0f);
    EXPECT_EQ(Settings.RecordFile, "record_0001.dat");
    EXPECT_EQ(Settings.RecordIdx, 1);
    auto after = folderContents(Folder.Path);
    if (GetParam().Why == Obstacle::DiskFull) {
        ASSERT_EQ(after.count("record_0001.dat"), 1u) << "created, then cut where the disk filled";
        EXPECT_LE(after["record_0001.dat"].size(), kFullDiskBytes);
        after.erase("record_0001.dat");
    }
    EXPECT_EQ(after, before);
}

TEST_P(RefusedSettingsFile, WatchdogRestartIsToldOnceAndGoesOnUntilTheFileCanBeWritten) {
    const std::string path = placeObstacle("quorinmet.ini");
    useSettingsFile(path);
    if (GetParam().Why == Obstacle::DiskFull)
        QuorinMetVars.WriteAll();
    // The watchdog writes the settings before it restarts a silent link.
    Sim.Faults.Silent = true;
    ASSERT_TRUE(runUntil([this] { return watchdogDue(); }, 5000));
    const int startUps = StartUps;
    const auto before = folderContents(Folder.Path);

    writeEvent([this] { cycle(); });

    EXPECT_EQ(takeErrorBoxes(),
              std::vector<std::string>{"Unable to write to " + path + ": " + GetParam().Reason});
    EXPECT_EQ(folderContents(Folder.Path), before) << "the old file whole, nothing left over";
    EXPECT_EQ(StartUps, startUps + 1) << "the link is restarted all the same";
    EXPECT_EQ(Controller.LinkHoldOff, kLinkHoldOff);

    // The next restarts are not told again (refused as well, but for the full disk, which held
    // for the first write only): no box every 2 s.
    const int restarts = Controller.WatchdogRestarts;
    ASSERT_TRUE(runUntil([&] { return Controller.WatchdogRestarts >= restarts + 2; }, 10000));
    EXPECT_TRUE(takeErrorBoxes().empty());

    // Once the file can be written, the next restart writes it; the instrument, back, answers.
    removeObstacle("quorinmet.ini");
    ASSERT_TRUE(runUntil([&] { return readBytes(path).find("ComPortNo=") != std::string::npos; },
                         2 * kLinkHoldOff + 2500));
    Sim.Faults.Silent = false;
    EXPECT_TRUE(runUntil([] { return QuorinMetDevice.RxCount > 0; }, kLinkHoldOff + 100));
    EXPECT_TRUE(takeErrorBoxes().empty());
}

TEST_P(RefusedDataSetFile, SaveShowsTheErrorAndTheProgramGoesOn) {
    const std::string path = placeObstacle("run.dsf");
    if (GetParam().Why == Obstacle::DiskFull)
        SaveDataSetFile(QuorinMetDevice, path);
    Variables.ISet.SetValue(12.5f);
    runFor(200);
    const auto before = folderContents(Folder.Path);

    // The Save button's event.
    writeEvent([&] { SaveDataSetFile(QuorinMetDevice, path); });

    EXPECT_EQ(takeErrorBoxes(),
              std::vector<std::string>{"Unable to write to " + path + ": " + GetParam().Reason});
    EXPECT_EQ(folderContents(Folder.Path), before) << "the old file whole, nothing left over";
    runFor(1000);
    EXPECT_NEAR(Variables.ISense.Value, 12.5f, 0.3f) << "the program goes on";

    removeObstacle("run.dsf");
    event([&] { SaveDataSetFile(QuorinMetDevice, path); });
    EXPECT_NE(readBytes(path).find("[ISet]"), std::string::npos);
}

const auto caseName = [](const auto& info) { return std::string(info.param.Name); };

INSTANTIATE_TEST_SUITE_P(Obstacles, RefusedRecordFile,
                         ::testing::Values(ObstacleCase{"WorkingFolderGone", Obstacle::FolderGone,
                                                        "No such file or directory"},
                                           ObstacleCase{"DiskFull", Obstacle::DiskFull,
                                                        "File too large"}),
                         caseName);

// The same obstacles for both INI files.
const auto kIniObstacles = ::testing::Values(
    ObstacleCase{"FolderGone", Obstacle::FolderGone, "No such file or directory"},
    ObstacleCase{"ParentIsAFile", Obstacle::ParentIsAFile, "Not a directory"},
    ObstacleCase{"PathIsAFolder", Obstacle::PathIsAFolder, "a folder, not a regular file"},
    ObstacleCase{"DiskFull", Obstacle::DiskFull, "File too large"});

INSTANTIATE_TEST_SUITE_P(Obstacles, RefusedSettingsFile, kIniObstacles, caseName);
INSTANTIATE_TEST_SUITE_P(Obstacles, RefusedDataSetFile, kIniObstacles, caseName);

}  // namespace
