// Runs against the simulated instrument land in the run catalogue through the session; a
// catalogue that cannot take them never stops a run, is told once, and catches up later.
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/Catalogue.h"
#include "catalogue/RunFromFiles.h"
#include "catalogue/Sqlite.h"
#include "control/CatalogueFollowing.h"
#include "control/Session.h"
#include "tests/fault/FaultRun.h"
#include "tests/platform/FileSizeLimit.h"
#include "tests/support/TestSession.h"

namespace {

using namespace std::chrono_literals;

// Fixture for runs under a catalogue follower. Session events fill CatalogueNotices and Ended, and
// the follower's own callback fills Told, so a test can compare what reached the session with what
// the follower said itself. The follower starts with follow(), not with SetUp, because some tests
// first spoil the catalogue or make a run that nobody records.
class CatalogueRuns : public FaultRun {
protected:
    void SetUp() override {
        FaultRun::SetUp();
        Variables.Settling.SetValue(0.5f);
        Variables.ISetMax.SetValue(10.0f);
        CataloguePath = Folder.file("runs.sqlite");
        // The handler captures this, so the subscription has to be undone before the fixture goes.
        // Notices are picked by how their text begins: rfind from position 0 can match at the
        // start alone.
        Watching = testSession().subscribe([this](const SessionEvent& event) {
            // A run's told end repeats the notices that arose during the run; only the
            // catalogue's own count here.
            if (const auto* notice = std::get_if<Notice>(&event);
                notice != nullptr && notice->Text.rfind("the run catalogue", 0) == 0)
                CatalogueNotices.push_back(notice->Text);
            if (const auto* ended = std::get_if<RunEnded>(&event))
                Ended.push_back(ended->Outcome);
        });
    }
    void TearDown() override {
        // The follower goes first, since it was given the session and a callback that writes to
        // Told. The subscription ends next, and the base fixture is torn down last.
        Following.reset();
        testSession().unsubscribe(Watching);
        FaultRun::TearDown();
    }

    void follow() {
        Following = std::make_unique<CatalogueFollowing>(
            testSession(), CataloguePath,
            [this](const std::string& told) { Told.push_back(told); });
    }

    // A run to its end; its outcome.
    RunOutcome run(RunKind kind) {
        // The count taken before the start shows that this run added exactly one RunEnded, however
        // many runs came earlier in the test.
        const size_t before = Ended.size();
        EXPECT_EQ(testSession().commands().StartMeasurement(kind), "");
        EXPECT_TRUE(runUntilIdle(60000));
        EXPECT_EQ(Ended.size(), before + 1);
        // EXPECT does not leave the function, so a run that never ended would still get here. The
        // check keeps back() from being called on an empty vector.
        return Ended.empty() ? RunOutcome{} : Ended.back();
    }

    // Cycles until the follower's notice is told (it is posted after a try on its thread).
    void cycleUntilTold(size_t notices) {
        // Up to 400 turns of at least 5 ms each give the follower's thread about two seconds of
        // real time, and cycle() then lets the session deliver what was posted. Running out of
        // turns is silent, so callers check the count afterwards.
        for (int i = 0; i < 400 && CatalogueNotices.size() < notices; ++i) {
            std::this_thread::sleep_for(5ms);
            cycle();
        }
    }

    // Reads through a separate opening of the file, closed again on return. Rows come in ascending
    // id, which lets tests match rows[0] and rows[1] to the order of the runs. If the file does
    // not open, the result is empty and the caller's check of the row count stops the test.
    std::vector<CatalogueRun> catalogued(const std::string& path) {
        CatalogueOpening opening = Catalogue::open(path);
        EXPECT_TRUE(opening.Opened) << opening.Problem;
        if (!opening.Opened)
            return {};
        RunQuery oldestFirst;
        oldestFirst.SortColumn = "id";
        oldestFirst.Descending = false;
        return opening.Opened->page(oldestFirst, 0, 100);
    }

    std::string CataloguePath;
    std::unique_ptr<CatalogueFollowing> Following;
    std::vector<std::string> CatalogueNotices;
    std::vector<std::string> Told;
    std::vector<RunOutcome> Ended;
    int Watching = 0;
};

TEST_F(CatalogueRuns, EachRunLandsWithItsFilesFiguresAndPlanAndTheFilesRebuildIt) {
    follow();
    // The context is set for the first run and replaced by an empty one before the second, so
    // rows[0] must carry the heater and step while rows[1] must have no heater.
    Following->setRunContext({"H-17", "Ada", "burn-in", "2"});
    const RunOutcome cv = run(RunKind::CurrentVoltage);
    Following->setRunContext({});
    const RunOutcome transient = run(RunKind::Transient);
    // Writing happens apart from the session's cycles, so the test waits for it before opening the
    // catalogue itself.
    ASSERT_TRUE(Following->waitUntilWritten(10s));

    const std::vector<CatalogueRun> rows = catalogued(CataloguePath);
    ASSERT_EQ(rows.size(), 2u);
    const RunOutcome* outcomes[] = {&cv, &transient};
    for (size_t i = 0; i < rows.size(); ++i) {
        const RunOutcome& outcome = *outcomes[i];
        // Has to be an ASSERT: the lines below index files 0 to 2, the result, the snapshot and
        // the figures.
        ASSERT_EQ(outcome.Files.size(), 3u);
        EXPECT_EQ(rows[i].Kind, runCommandName(outcome.Run));
        EXPECT_EQ(rows[i].Outcome, "completed");
        EXPECT_EQ(rows[i].Samples, outcome.Samples);
        EXPECT_EQ(rows[i].ResultFile, outcome.Files[0]);
        EXPECT_EQ(rows[i].SnapshotFile, outcome.Files[1]);
        EXPECT_EQ(rows[i].FiguresFile, outcome.Files[2]);
        EXPECT_EQ(rows[i].Figures, figureValues(outcome.Figures));
        EXPECT_EQ(rows[i].Started.size(), 20u);
        EXPECT_LE(rows[i].Started, rows[i].Ended);
    }
    EXPECT_EQ(rows[0].Context.Heater, "H-17");
    EXPECT_EQ(rows[0].Context.Step, "2");
    EXPECT_EQ(rows[1].Context.Heater, "") << "outside the plan";
    EXPECT_TRUE(CatalogueNotices.empty());

    // What the files hold, read back into a second catalogue, equals what the session wrote.
    CatalogueOpening rebuilt = Catalogue::open(Folder.file("rebuilt.sqlite"));
    ASSERT_TRUE(rebuilt.Opened);
    EXPECT_EQ(rescanFolder(*rebuilt.Opened, Folder.Path, {}).Added, 2u);
    const std::vector<CatalogueRun> again = catalogued(Folder.file("rebuilt.sqlite"));
    ASSERT_EQ(again.size(), 2u);
    for (const CatalogueRun& row : rows) {
        // Rows are paired by result file, not by position, so the order in which the rescan adds
        // them does not matter. Outcome and Context are left out of the comparison; the corrupt
        // catalogue's test shows that a rebuilt row has an empty outcome.
        const auto same = std::find_if(again.begin(), again.end(), [&row](const CatalogueRun& r) {
            return r.ResultFile == row.ResultFile;
        });
        ASSERT_NE(same, again.end()) << row.ResultFile;
        EXPECT_EQ(same->Kind, row.Kind);
        EXPECT_EQ(same->Samples, row.Samples);
        EXPECT_EQ(same->SnapshotFile, row.SnapshotFile);
        EXPECT_EQ(same->FiguresFile, row.FiguresFile);
        EXPECT_EQ(same->Figures, row.Figures);
    }
}

// One way to make the catalogue unusable. Whatever must outlive Spoil, such as a lock or a limit,
// is held by the function it returns. Says is a piece of text the notice has to contain.
struct UnusableCase {
    const char* Name;
    // Makes the catalogue unusable; the returned function makes it usable again.
    std::function<std::function<void()>(const std::string& path)> Spoil;
    const char* Says;
};

// GoogleTest prints a parameter through this operator, so a failure shows the case's name instead
// of the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const UnusableCase& c) {
    return out << c.Name;
}

class UnusableCatalogue : public CatalogueRuns,
                          public ::testing::WithParamInterface<UnusableCase> {};

TEST_P(UnusableCatalogue, RunsGoOnAreToldOnceAndCatchUpOnceItIsUsable) {
    const UnusableCase& c = GetParam();
    // Spoiled before follow(), so the follower meets the obstacle from its first try.
    const std::function<void()> mend = c.Spoil(CataloguePath);
    follow();
    const RunOutcome first = run(RunKind::CurrentVoltage);
    const RunOutcome second = run(RunKind::CurrentVoltage);
    EXPECT_EQ(first.End, RunEnd::Completed);
    EXPECT_EQ(second.End, RunEnd::Completed);
    EXPECT_TRUE(std::filesystem::exists(second.Files.at(0)));
    cycleUntilTold(1);
    ASSERT_EQ(CatalogueNotices.size(), 1u)
        << "told once, not per run: " << ::testing::PrintToString(CatalogueNotices);
    EXPECT_NE(CatalogueNotices[0].find(CataloguePath), std::string::npos) << CatalogueNotices[0];
    EXPECT_NE(CatalogueNotices[0].find(c.Says), std::string::npos) << CatalogueNotices[0];
    // The callback and the session's notices must carry the same texts, one each.
    EXPECT_EQ(Told, CatalogueNotices);
    // Neither run was dropped: both wait to be written although the user was told once.
    EXPECT_EQ(Following->pending(), 2u);

    mend();
    // The retry comes after the mend, as an earlier one would meet the same obstacle. Both waiting
    // runs must then land in the order they were made.
    Following->retryNow();
    ASSERT_TRUE(Following->waitUntilWritten(10s));
    const std::vector<CatalogueRun> rows = catalogued(CataloguePath);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].ResultFile, first.Files.at(0));
    EXPECT_EQ(rows[1].ResultFile, second.Files.at(0));
}

// The last argument turns each Name into part of the test's name, so names must be unique and free
// of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Catalogues, UnusableCatalogue,
    ::testing::Values(UnusableCase{"LockedByAnotherProgram",
                                   [](const std::string& path) -> std::function<void()> {
                                       { const CatalogueOpening made = Catalogue::open(path); }
                                       // The connection is shared because std::function copies its
                                       // target, and because the lock must last after this
                                       // function returns. The catalogue was created and closed
                                       // just before, so the lock falls on a finished database.
                                       auto other =
                                           std::make_shared<catalogue::SqliteDatabase>(path, false);
                                       other->execute("BEGIN EXCLUSIVE");
                                       return [other] { other->execute("COMMIT"); };
                                   },
                                   "database is locked"},
                      UnusableCase{"AFolderAtItsName",
                                   [](const std::string& path) -> std::function<void()> {
                                       std::filesystem::create_directory(path);
                                       // remove deletes a directory only when it is empty, so this
                                       // mend relies on nothing having been put inside.
                                       return [path] { std::filesystem::remove(path); };
                                   },
                                   "is a folder"},
                      UnusableCase{"AFifoAtItsName",
                                   [](const std::string& path) -> std::function<void()> {
                                       mkfifo(path.c_str(), 0600);
                                       return [path] { std::filesystem::remove(path); };
                                   },
                                   "is a FIFO"},
                      // The run's own files (the largest, its snapshot, about 14 kB) still fit.
                      UnusableCase{"AFullDisk",
                                   [](const std::string& path) -> std::function<void()> {
                                       { const CatalogueOpening made = Catalogue::open(path); }
                                       // The optional lets the limit be ended by reset() at a
                                       // chosen moment, and the shared pointer makes copies of the
                                       // returned function act on the same limit. The catalogue
                                       // already exists when the limit of 16384 bytes begins, so
                                       // its creation is not what fails.
                                       auto limit =
                                           std::make_shared<std::optional<FileSizeLimit>>();
                                       limit->emplace(16384);
                                       return [limit] { limit->reset(); };
                                   },
                                   "run catalogue"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(CatalogueRuns, ACorruptCatalogueIsSetAsideAndRebuiltFromTheResultFiles) {
    const RunOutcome before = run(RunKind::CurrentVoltage);  // nobody catalogues it
    // 8192 equal bytes lack the header SQLite expects, so the file exists but is no database.
    writeBytes(CataloguePath, std::string(8192, '\x13'));
    follow();
    const RunOutcome after = run(RunKind::CurrentVoltage);
    ASSERT_TRUE(Following->waitUntilWritten(10s));
    cycleUntilTold(1);
    ASSERT_EQ(CatalogueNotices.size(), 1u);
    EXPECT_NE(CatalogueNotices[0].find(CataloguePath + ".corrupt"), std::string::npos)
        << CatalogueNotices[0];
    EXPECT_TRUE(std::filesystem::is_regular_file(CataloguePath + ".corrupt"));
    const std::vector<CatalogueRun> rows = catalogued(CataloguePath);
    ASSERT_EQ(rows.size(), 2u);
    // The earlier run has the lower id, so the rebuild from the folder came before the new run was
    // written. The empty outcome tells a rebuilt row from a followed one.
    EXPECT_EQ(rows[0].ResultFile, before.Files.at(0)) << "rebuilt from the folder";
    EXPECT_EQ(rows[0].Outcome, "") << "only the files told of it";
    EXPECT_EQ(rows[1].ResultFile, after.Files.at(0));
    EXPECT_EQ(rows[1].Outcome, "completed");
}

TEST_F(CatalogueRuns, ARunNobodyCataloguedIsCaughtUpAtTheNextRunsEnd) {
    { const CatalogueOpening made = Catalogue::open(CataloguePath); }
    // The catalogue exists by now but has no follower, so this run leaves files and no row. The
    // end of the next run has to bring in both, the missed one first and without a notice.
    const RunOutcome missed = run(RunKind::CurrentVoltage);  // as by a program that exited
    follow();
    const RunOutcome caught = run(RunKind::CurrentVoltage);
    ASSERT_TRUE(Following->waitUntilWritten(10s));
    const std::vector<CatalogueRun> rows = catalogued(CataloguePath);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].ResultFile, missed.Files.at(0));
    EXPECT_EQ(rows[1].ResultFile, caught.Files.at(0));
    EXPECT_TRUE(CatalogueNotices.empty());
}

}  // namespace
