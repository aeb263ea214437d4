// What stands at the catalogue's name: set aside when it is no database of ours, left alone and
// told when it cannot be used now; the schema's version; a catalogue made again from the files.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "catalogue/Catalogue.h"
#include "catalogue/RunFromFiles.h"
#include "catalogue/Sqlite.h"
#include "tests/catalogue/CatalogueRows.h"
#include "tests/platform/TempFolder.h"

namespace {

using catalogue::SqliteDatabase;

// Runs Catalogue::open and rescanFolder against real files in temporary folders. Each hostile case
// puts an obstacle at the catalogue's path, or at its journal's, and expects one of two outcomes:
// the obstacle is renamed and a fresh catalogue opened, or nothing is opened and nothing is added
// to the folder. The later tests look at the database through a second raw connection, hold its
// write lock, and rescan folders filled from transientFile and recordFile, whose formulas fix the
// figures that the rescan has to find.
struct HostileCase {
    const char* Name;
    // Gets the catalogue's path and builds the obstacle there before the catalogue is opened.
    std::function<void(const std::string& path)> Make;
    const char* AsideSuffix;  // nullptr: nothing set aside, no catalogue now
    const char* Says;         // in the problem
};

// GoogleTest prints a parameter through this operator, so a failure shows the case's name instead
// of the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const HostileCase& c) {
    return out << c.Name;
}

// GoogleTest builds a new fixture for each case, so no case sees another's files; the entry count
// below relies on that.
class HostileCatalogue : public ::testing::TestWithParam<HostileCase> {
protected:
    TempFolder Folder;
};

TEST_P(HostileCatalogue, IsSetAsideOrLeftAsItIsAndToldInOneSentence) {
    const HostileCase& c = GetParam();
    const std::string path = Folder.file("runs.sqlite");
    c.Make(path);
    const CatalogueOpening opening = Catalogue::open(path, 50);
    // Whatever the outcome, the message has to name the path, contain the case's reason and stay
    // on one line.
    EXPECT_NE(opening.Problem.find(path), std::string::npos) << opening.Problem;
    EXPECT_NE(opening.Problem.find(c.Says), std::string::npos) << opening.Problem;
    EXPECT_EQ(opening.Problem.find('\n'), std::string::npos);
    if (c.AsideSuffix == nullptr) {
        EXPECT_FALSE(opening.Opened);
        // The single entry is the obstacle itself. For NewerSchema this also needs both earlier
        // connections closed, since SQLite removes the -wal and -shm files when the last one
        // closes.
        EXPECT_EQ(Folder.entryCount(), 1u) << "nothing made beside what stands there";
        return;
    }
    ASSERT_TRUE(opening.Opened);
    EXPECT_TRUE(opening.Fresh);
    EXPECT_TRUE(std::filesystem::is_regular_file(path + c.AsideSuffix));
    EXPECT_NE(opening.Problem.find(path + c.AsideSuffix), std::string::npos);
    // The replacement must be usable as well as open: it takes a row and holds just that one.
    opening.Opened->add({catalogueRow("cv", "2026-12-01T08:00:00Z", "/r/a.dat", 0.04)});
    EXPECT_EQ(opening.Opened->count({}), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Files, HostileCatalogue,
    ::testing::Values(
        HostileCase{"CorruptBytes",
                    [](const std::string& path) {
                        // SQLite knows a database by the header at its start, which these bytes do
                        // not have.
                        writeBytes(path, std::string(4096, '\x5a') + "not a database");
                    },
                    ".corrupt", "no database"},
        HostileCase{"ForeignDatabase",
                    [](const std::string& path) {
                        // A sound SQLite database with a table of its own and no catalogue mark,
                        // so it gets a different suffix from damaged bytes.
                        SqliteDatabase other(path, true);
                        other.execute("CREATE TABLE photos (name TEXT)");
                    },
                    ".foreign", "another program's database"},
        HostileCase{"Folder",
                    [](const std::string& path) { std::filesystem::create_directory(path); },
                    nullptr, "is a folder"},
        HostileCase{"Fifo", [](const std::string& path) { mkfifo(path.c_str(), 0600); }, nullptr,
                    "is a FIFO"},
        HostileCase{"FifoAsItsJournal",
                    [](const std::string& path) { mkfifo((path + "-wal").c_str(), 0600); }, nullptr,
                    "-wal is a FIFO"},
        HostileCase{"NewerSchema",
                    [](const std::string& path) {
                        { const CatalogueOpening made = Catalogue::open(path); }
                        // The block above has closed the catalogue by now. Only its user_version
                        // is then raised, so the file is still ours and has to stay in place under
                        // its own name.
                        SqliteDatabase later(path, false);
                        later.execute("PRAGMA user_version=99");
                    },
                    nullptr, "newer"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(CatalogueSchema, IsVersionedMarkedOursAndKeptInWal) {
    TempFolder folder;
    const std::string path = folder.file("runs.sqlite");
    { const CatalogueOpening made = Catalogue::open(path); }
    SqliteDatabase look(path, false);
    EXPECT_EQ(look.integer("PRAGMA user_version"), Catalogue::kSchemaVersion);
    EXPECT_EQ(look.integer("PRAGMA application_id"), 0x51524D54);
    // WAL mode is stored in the database file, so this second connection reports it without having
    // set it.
    catalogue::SqliteStatement mode(look, "PRAGMA journal_mode");
    ASSERT_TRUE(mode.step());
    EXPECT_EQ(mode.text(0), "wal");
    // Opened again it is ours: nothing set aside.
    const CatalogueOpening again = Catalogue::open(path);
    ASSERT_TRUE(again.Opened);
    EXPECT_FALSE(again.Fresh);
    EXPECT_EQ(again.Problem, "");
}

// SQLite takes a file of zero bytes for an empty database, so the schema can be made in place.
// Fresh stays false because it tells whether a file stood at the path, not whether the tables are
// new; in the set-aside cases it is true, as the old file has been moved away.
TEST(CatalogueSchema, AnEmptyFileIsMigratedFromNothingNotSetAside) {
    TempFolder folder;
    const std::string path = folder.file("runs.sqlite");
    writeBytes(path, "");
    const CatalogueOpening opening = Catalogue::open(path);
    ASSERT_TRUE(opening.Opened) << opening.Problem;
    EXPECT_EQ(opening.Problem, "");
    EXPECT_FALSE(opening.Fresh) << "a file stood there";
    EXPECT_EQ(
        opening.Opened->add({catalogueRow("cv", "2026-12-01T08:00:00Z", "/r/a.dat", 0.04)}).size(),
        1u);
    // Counted while the catalogue is still open: closing the last connection would remove the WAL
    // and the shared memory file.
    EXPECT_EQ(folder.entryCount(), 3u) << "the database, its WAL and its shared memory";
}

// BEGIN EXCLUSIVE takes the write lock at once, without any change being made, so the add has to
// give up with SQLITE_BUSY. After the COMMIT the same Catalogue object writes again, which shows
// that the failed add left no transaction behind, and the count of 1 shows that it left no row.
TEST(CatalogueLock, AWriteThatWaitsTooLongFailsAsBusyAndSucceedsOnceFree) {
    TempFolder folder;
    const std::string path = folder.file("runs.sqlite");
    CatalogueOpening opening = Catalogue::open(path, 50);
    ASSERT_TRUE(opening.Opened);
    auto other = std::make_unique<SqliteDatabase>(path, false);
    other->execute("BEGIN EXCLUSIVE");
    try {
        opening.Opened->add({catalogueRow("cv", "2026-12-01T08:00:00Z", "/r/a.dat", 0.04)});
        FAIL() << "written under another's lock";
    } catch (const catalogue::SqliteError& error) {
        EXPECT_EQ(error.code(), SQLITE_BUSY);
    }
    other->execute("COMMIT");
    opening.Opened->add({catalogueRow("cv", "2026-12-01T08:00:00Z", "/r/a.dat", 0.04)});
    EXPECT_EQ(opening.Opened->count({}), 1);
}

// A transient file of a first-order rise and a record file of three steps, as the program
// writes them (tab-separated, CR LF).
const char* const kTransientHeader = "Time\tRDc\t\r\n";
const char* const kRecordHeader = "ISet\tUDc\tIDc\tRDc\tPLoad\tRAmb\tAlpha\tTempAmb\t\r\n";

// Forty rows 0.05 apart, from 0 to 1.95, with RDc rising from 100 towards 105 at a time constant
// of 0.4. At i = 8 the time is 0.4 and RDc is 100 + 5 * (1 - 1/e), written as 103.1606. The tests
// below expect these 40 samples and this 0.4, so a change here has to be made there too.
std::string transientFile() {
    std::string text = kTransientHeader;
    for (int i = 0; i < 40; ++i) {
        char row[64];
        std::snprintf(row, sizeof row, "%.3f\t%.4f\t\r\n", 0.05 * i,
                      100.0 + 5.0 * (1.0 - std::exp(-0.05 * i / 0.4)));
        text += row;
    }
    return text;
}

// Writes five rows in which RDc grows in a straight line with PLoad: 100.3200 at 2 for the first,
// 101.6000 at 10 for the last. The rise is what makes the thermal resistance come out above zero.
std::string recordFile() {
    std::string text = kRecordHeader;
    for (int i = 1; i <= 5; ++i) {
        const double power = 2.0 * i;
        char row[128];
        std::snprintf(row, sizeof row, "%d\t1\t1\t%.4f\t%.3f\t100\t3.93\t20\t\r\n", i,
                      100.0 + 0.16 * power, power);
        text += row;
    }
    return text;
}

TEST(CatalogueRescan, ReadsEachResultFileOnceWithItsFiguresAndTellsWhatIsNone) {
    TempFolder folder;
    writeBytes(folder.file("trans_0001.dat"), transientFile());
    writeBytes(folder.file("record_0002.dat"), recordFile());
    writeBytes(folder.file("notes.dat"), "shopping list\r\n");
    writeBytes(folder.file("record_0002.txt"), "not looked at");
    CatalogueOpening opening = Catalogue::open(folder.file("runs.sqlite"));
    ASSERT_TRUE(opening.Opened);
    const Rescan first = rescanFolder(*opening.Opened, folder.Path, {});
    // The three are the .dat files; the .txt file is not counted. Two of them become rows, and
    // notes.dat gives the one problem.
    EXPECT_EQ(first.Found, 3u);
    EXPECT_EQ(first.Added, 2u);
    EXPECT_EQ(first.Problems.size(), 1u);

    RunQuery transients;
    transients.Kind = "transient";
    const std::vector<CatalogueRun> found = opening.Opened->page(transients, 0, 10);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].Samples, 40);
    EXPECT_EQ(found[0].ResultFile, folder.file("trans_0001.dat"));
    EXPECT_EQ(found[0].FiguresFile, "") << "none stood there: the figures were computed";
    ASSERT_TRUE(found[0].Figures[4]) << "apparent time constant";
    EXPECT_NEAR(*found[0].Figures[4], 0.4, 0.02);
    // The length of a time such as "2026-12-01T08:00:00Z"; the value itself is not fixed by the
    // test.
    EXPECT_EQ(found[0].Ended.size(), 20u);

    RunQuery records;
    records.Kind = "cv";
    const std::vector<CatalogueRun> cv = opening.Opened->page(records, 0, 10);
    ASSERT_EQ(cv.size(), 1u);
    ASSERT_TRUE(cv[0].Figures[0]) << "thermal resistance";
    EXPECT_GT(*cv[0].Figures[0], 0.0);

    const Rescan second = rescanFolder(*opening.Opened, folder.Path, {});
    EXPECT_EQ(second.Added, 0u);
    // Known counts files that already have a row. notes.dat never got one, so it is neither known
    // nor added.
    EXPECT_EQ(second.Known, 2u);
    EXPECT_EQ(opening.Opened->count({}), 2);
}

// A figures file of any shape beside a result file: its figures are taken where they are ours and
// numbers, else computed from the result file; the rescan always goes on.
TEST(CatalogueRescan, TakesAFiguresFileOnlyWhereItIsOursAndReadsAnyShapeWithoutFault) {
    // Taken and TimeConstant are separate because a file can be accepted as ours and still give no
    // time constant.
    struct FiguresCase {
        std::string Text;
        bool Taken;
        std::optional<double> TimeConstant;
    };
    const double computed = 0.4;
    // Once the file is ours, a figure that is missing or no number stays absent: the text "7" is
    // not converted, and a bare 7 lacks the object around its value. Nothing is computed in its
    // place. A file that is not ours falls back to the computed 0.4. The long row of sixes is a
    // well-formed JSON number too large for a double. The last text gives its length, 3, because
    // it starts with a zero byte, where a plain C string would end.
    const FiguresCase cases[] = {
        {R"({"program": "QuorinMet", "figures": {"ApparentTimeConstant": {"value": 7.5}}})", true,
         7.5},
        {R"({"program": 1, "figures": {}})", false, computed},
        {R"({"program": "QuorinMet", "figures": []})", true, std::nullopt},
        {R"({"program": "QuorinMet", "figures": {"ApparentTimeConstant": {"value": "7"}}})", true,
         std::nullopt},
        {R"({"program": "QuorinMet", "figures": {"ApparentTimeConstant": 7}})", true, std::nullopt},
        {R"(["program"])", false, computed},
        {"6666e666666666666666666666666666666666", false, computed},
        {"", false, computed},
        {std::string("\x00\xff{", 3), false, computed},
    };
    for (const FiguresCase& c : cases) {
        SCOPED_TRACE(c.Text);
        // A new folder for each case: with a shared catalogue the result file would already be
        // known in the second case, and Added would be 0.
        TempFolder folder;
        writeBytes(folder.file("trans_0001.dat"), transientFile());
        writeBytes(folder.file("trans_0001.json"), c.Text);
        CatalogueOpening opening = Catalogue::open(folder.file("runs.sqlite"));
        ASSERT_TRUE(opening.Opened);
        EXPECT_EQ(rescanFolder(*opening.Opened, folder.Path, {}).Added, 1u);
        const std::vector<CatalogueRun> found = opening.Opened->page({}, 0, 10);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].FiguresFile.empty(), !c.Taken);
        ASSERT_EQ(found[0].Figures[4].has_value(), c.TimeConstant.has_value());
        if (c.TimeConstant) {
            // 7.5 and 0.4 lie far apart against the tolerance, so the value shows whether the
            // figure came from the figures file or from the samples.
            EXPECT_NEAR(*found[0].Figures[4], *c.TimeConstant, 0.02);
        }
    }
}

TEST(CatalogueRescan, StoppedKeepsTheRowsReadSoFarAndTheNextAddsTheRest) {
    TempFolder folder;
    for (int i = 0; i < 5; ++i)
        writeBytes(folder.file("record_000" + std::to_string(i) + ".dat"), recordFile());
    CatalogueOpening opening = Catalogue::open(folder.file("runs.sqlite"));
    ASSERT_TRUE(opening.Opened);
    std::vector<std::pair<size_t, size_t>> told;
    const Rescan stopped =
        rescanFolder(*opening.Opened, folder.Path, {}, [&told](size_t done, size_t total) {
            told.emplace_back(done, total);
            // Called with 0 before the first file and then after each one. It returns true for 0,
            // 1 and 2 and false for 3, so the rescan ends with three rows kept and two files
            // unread.
            return done < 3;
        });
    EXPECT_TRUE(stopped.Stopped);
    EXPECT_EQ(stopped.Added, 3u);
    EXPECT_EQ(opening.Opened->count({}), 3);
    const std::vector<std::pair<size_t, size_t>> expected = {{0, 5}, {1, 5}, {2, 5}, {3, 5}};
    EXPECT_EQ(told, expected);

    const Rescan rest = rescanFolder(*opening.Opened, folder.Path, {});
    EXPECT_FALSE(rest.Stopped);
    // The two unread files are added now and the three kept rows are known, which accounts for all
    // five.
    EXPECT_EQ(rest.Added, 2u);
    EXPECT_EQ(rest.Known, 3u);
}

}  // namespace
