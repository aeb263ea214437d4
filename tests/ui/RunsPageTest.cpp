// Tests of the Runs page on a catalogue of its own in a temporary folder: the catalogue's rows
// in the catalogue's order, fetched a page at a time, compared, run again, edited, exported and
// rescanned; a catalogue that cannot be opened; the runs that end meanwhile.
#include <sys/stat.h>
#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "UiFixture.h"
#include "catalogue/Catalogue.h"
#include "catalogue/RunFields.h"
#include "catalogue/RunFromFiles.h"
#include "catalogue/Sqlite.h"
#include "control/CatalogueFollowing.h"
#include "model/VariableColumns.h"
#include "platform/IniFile.h"
#include "process/RunEvents.h"
#include "store/DataSetFile.h"
#include "store/SettingsFile.h"
#include "ui/PlanPage.h"
#include "ui/PlotPage.h"
#include "ui/RunsPage.h"
#include "ui/RunsTableModel.h"
#include "ui/UnitQuorinMetMain.h"

namespace {

// Drives the Runs page as an operator would, by its boxes, buttons and table, and checks what it
// shows against a catalogue the test reads for itself. Most tests fill a catalogue with
// predictable runs through one connection, let the page open the same file, act, wait on the event
// loop and then compare ids, stored rows or status text. The page answers asynchronously, so a
// check that depends on the catalogue comes after a wait, and a signal spy is set up before the
// click it listens for. The window tests build the whole main form instead and take it down before
// the settings file is released.
constexpr int kRunsWaitMs = 10000;
// A rescan reads and fits every result file: a thousand take many seconds under the sanitizers.
constexpr int kRescanWaitMs = 180000;

// Keeps the event loop turning while it polls, so answers queued for the page can arrive. Returns
// false at the time limit instead of failing, which leaves the caller to assert.
bool waitFor(const std::function<bool()>& condition, int limitMs = kRunsWaitMs) {
    return QTest::qWaitFor(condition, limitMs);
}

// The order matters: run i takes entry i % 3, so runs 0 and 1 are a C-V run and a transient, and
// the first ambient run is run 2. The kind box lists them in another order.
const char* const kKinds[] = {"cv", "transient", "ambient"};

// Run i of a made-up lab: three kinds in turn, a day apart from 2026-12-01, ten heaters,
// every seventh stopped, thermal resistances spread over 0.01 to 0.06 K/mW.
CatalogueRun madeUpRun(int i, const std::string& folder) {
    CatalogueRun run;
    run.Kind = kKinds[i % 3];
    // Successive runs are a seventh of a day apart, in whole seconds: run 1 ends 12342 s after
    // midnight on 2026-12-01, run 7 exactly one day after it. Seven runs therefore end on each
    // date, and a higher i is always a newer run.
    run.Ended = isoUtc(1796083200 + static_cast<int64_t>(i) * 86400 / 7);
    run.Started = run.Ended;
    run.Outcome = i % 7 == 0 ? "stopped" : "completed";
    run.Samples = 5 + i % 13;
    run.ResultFile = folder + "record_" + std::to_string(i) + ".dat";
    run.Context.Heater = "H-" + std::to_string(i % 10);
    run.Tags = i % 5 == 0 ? "reference" : "";
    run.Notes = i % 11 == 0 ? "heater H-99 beside it" : "";
    // Steps of 37 modulo 101 scatter the figure so that its order is not the order of the runs:
    // run 1 gets 0.0285, run 3 gets 0.015. Values repeat after 101 runs, run 101 equalling run 0,
    // so larger catalogues also hold ties for a sort to settle.
    run.Figures[0] = 0.01 + 0.05 * ((i * 37) % 101) / 100.0;
    return run;
}

// Keeps the order of the runs, so comparing two results checks the sorting as well as the
// selection.
std::vector<int64_t> idsOf(const std::vector<CatalogueRun>& runs) {
    std::vector<int64_t> ids;
    for (const CatalogueRun& run : runs)
        ids.push_back(run.Id);
    return ids;
}

// Gives each test a temporary folder, a catalogue path in it and a page not yet opened. The test's
// connection and the page's are separate, so what one writes the other can see only through the
// file.
class RunsPageTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        ASSERT_TRUE(Folder.isValid());
        Path = Folder.filePath("runs.sqlite").toStdString();
        Page = std::make_unique<RunsPage>();
        Page->resize(900, 700);
    }

    void TearDown() override {
        // The page goes before the base fixture tears down what was set up ahead of it.
        Page.reset();
        UiFixture::TearDown();
    }

    // Ends in a slash because callers append bare file names.
    std::string folder() const { return Folder.path().toStdString() + "/"; }

    // A catalogue of n made-up runs, on a connection of the test's own.
    Catalogue& fill(int n) {
        CatalogueOpening opening = Catalogue::open(Path);
        EXPECT_TRUE(opening.Opened) << opening.Problem;
        // The fixture keeps the connection, so the reference returned stays good until the test
        // ends or fill() is called again.
        Own = std::move(opening.Opened);
        std::vector<CatalogueRun> runs;
        for (int i = 0; i < n; ++i)
            runs.push_back(madeUpRun(i, folder()));
        Own->add(runs);
        return *Own;
    }

    // Opens the page's catalogue and waits for the first page of runs.
    void open() {
        // The path has to be set before the opening is asked for.
        Page->setCatalogueFile(Path);
        Page->openCatalogue();
        // Being opened is not enough: the first rows are asked for separately, and a test that
        // reads the table needs that answer too.
        ASSERT_TRUE(waitFor([this] { return Page->opened() && !Page->Model->asking(); }));
    }

    void waitForRows() {
        // Returns at once when no question is pending, so call it only after the action that asks
        // one.
        ASSERT_TRUE(waitFor([this] { return !Page->Model->asking(); }));
    }

    void choose(const std::vector<int>& rows) {
        // The selection is emptied first because each select() below adds to what is already
        // chosen. The Rows flag widens the single index in column 0 to its whole row.
        Page->Table->clearSelection();
        for (const int row : rows)
            Page->Table->selectionModel()->select(
                Page->Model->index(row, 0),
                QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    std::vector<int64_t> shownIds() const {
        std::vector<int64_t> ids;
        // Covers only the rows fetched so far, which can be fewer than the model's total().
        for (int row = 0; row < Page->Model->rowCount(); ++row)
            ids.push_back(Page->Model->run(row).Id);
        return ids;
    }

    // Members are destroyed in reverse order, so the folder is declared first: it is removed only
    // after the test's connection to the file inside it has closed.
    QTemporaryDir Folder;
    std::string Path;
    std::unique_ptr<Catalogue> Own;
    std::unique_ptr<RunsPage> Page;
};

// What the operator sets in the filter boxes and the column clicked, and the query the
// catalogue is asked the same with.
struct FilterCase {
    const char* Name;
    const char* Search;
    int Kind;     // index in the kind box: 0 any, 1 ambient, 2 cv, 3 transient
    int Outcome;  // index in the outcome box: 0 any, 1 completed, 2 stopped
    const char* From;
    const char* To;
    const char* Figures;
    const char* SortColumn;
    bool Descending;
    // Written by hand for each case rather than taken from the page, so a box the page misreads
    // shows up as a difference.
    RunQuery Expected;
};

TEST_F(RunsPageTest, FilterAndSortShowTheCataloguesRowsInItsOrder) {
    Catalogue& catalogue = fill(150);
    open();
    // Starts from the default query and changes only what the case names. The default is newest
    // first, as the first case relies on.
    const auto query = [](auto change) {
        RunQuery made;
        change(made);
        return made;
    };
    const FilterCase cases[] = {
        {"everything, newest first", "", 0, 0, "", "", "", "ended", true, RunQuery{}},
        {"heater text also found in notes", "H-9", 0, 0, "", "", "", "ended", true,
         query([](RunQuery& q) { q.Text = "H-9"; })},
        {"a tag, oldest first", "reference", 0, 0, "", "", "", "ended", false,
         query([](RunQuery& q) {
             q.Text = "reference";
             q.Descending = false;
         })},
        {"kind and outcome", "", 2, 2, "", "", "", "ended", true, query([](RunQuery& q) {
             // Every third run is a C-V run and every seventh was stopped, so both hold for
             // multiples of 21: eight runs of the 150, from run 0 to run 147.
             q.Kind = "cv";
             q.Outcome = "stopped";
         })},
        {"a date range, the last day whole", "", 0, 0, "2026-12-03", "2026-12-10", "", "ended",
         true, query([](RunQuery& q) {
             // With the last day counted whole these are runs 14 to 69, seven on each of eight
             // dates. Ending at midnight on the 10th would lose runs 64 to 69.
             q.From = "2026-12-03";
             q.To = "2026-12-10";
         })},
        {"two figure ranges, sorted by the figure", "", 0, 0, "", "",
         "thermal_resistance>0.03, thermal_resistance<=0.05", "thermal_resistance", false,
         query([](RunQuery& q) {
             // Index 0 is the figure the page's text calls thermal_resistance. The two conditions
             // on it must hold together.
             q.Figures = {{0, ">", 0.03}, {0, "<=", 0.05}};
             q.SortColumn = "thermal_resistance";
             q.Descending = false;
         })},
        {"sorted by heater, then by id", "", 1, 0, "", "", "", "heater", true,
         query([](RunQuery& q) {
             // The 50 ambient runs share ten heaters, five runs to each (2, 32, 62, 92 and 122 all
             // have H-2), so the order within a heater rests on the tie-break.
             q.Kind = "ambient";
             q.SortColumn = "heater";
         })},
        {"sorted by tags", "", 0, 0, "", "", "", "tags", true,
         query([](RunQuery& q) { q.SortColumn = "tags"; })},
    };
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Every box is set in every case, including the empty ones, because the page is shared and
        // would otherwise keep the previous case's filter.
        Page->SearchEdit->setText(c.Search);
        Page->KindBox->setCurrentIndex(c.Kind);
        Page->OutcomeBox->setCurrentIndex(c.Outcome);
        Page->FromEdit->setText(c.From);
        Page->ToEdit->setText(c.To);
        Page->FigureEdit->setText(c.Figures);
        Page->applyFilter();
        // The filter's answer is awaited before the sort asks again, so the two questions do not
        // overlap.
        waitForRows();
        // The column's header is clicked as the operator would sort.
        Page->Table->sortByColumn(RunsTableModel::columnOf(c.SortColumn),
                                  c.Descending ? Qt::DescendingOrder : Qt::AscendingOrder);
        waitForRows();
        const int64_t count = catalogue.count(c.Expected);
        // Guards the case itself: a query that matches nothing would make the comparisons below
        // pass without proving anything.
        EXPECT_GT(count, 0);
        EXPECT_EQ(Page->Model->total(), count);
        // The total counts all matches, but only the first page has been fetched, so the ids are
        // compared with that page alone.
        EXPECT_EQ(shownIds(), idsOf(catalogue.page(c.Expected, 0, RunsTableModel::kPageRows)));
    }
}

TEST_F(RunsPageTest, AFilterThatDoesNotParseIsToldAndTheTableStays) {
    fill(10);
    open();
    const std::vector<int64_t> before = shownIds();
    struct Refused {
        QLineEdit* Edit;
        const char* Text;
        const char* Told;  // how the status begins
    };
    const Refused cases[] = {
        {Page->FigureEdit, "warmth>3", "\"warmth\" is no figure"},
        {Page->FromEdit, "yesterday", "\"yesterday\" is no date or time"},
        {Page->ToEdit, "2026-13-01", "\"2026-13-01\" is no date or time"},
    };
    for (const Refused& c : cases) {
        c.Edit->setText(c.Text);
        Page->applyFilter();
        EXPECT_TRUE(Page->StatusLabel->text().startsWith(c.Told))
            << Page->StatusLabel->text().toStdString();
        // The refusal comes before any question is sent, so there is nothing to wait for and the
        // rows can be checked at once.
        EXPECT_FALSE(Page->Model->asking());
        EXPECT_EQ(shownIds(), before);
        // Cleared so that the next case is refused for its own box and not for this one.
        c.Edit->clear();
    }
}

TEST_F(RunsPageTest, RowsAreFetchedAPageAtATime) {
    // Two full pages and a part of a third, so both a full and a short fetch are covered.
    constexpr int kRuns = 2 * RunsTableModel::kPageRows + 50;
    fill(kRuns);
    open();
    EXPECT_EQ(Page->Model->total(), kRuns);
    EXPECT_EQ(Page->Model->rowCount(), RunsTableModel::kPageRows);
    for (const int expected : {2 * RunsTableModel::kPageRows, kRuns}) {
        ASSERT_TRUE(Page->Model->canFetchMore({}));
        Page->Model->fetchMore({});
        waitForRows();
        EXPECT_EQ(Page->Model->rowCount(), expected);
    }
    EXPECT_FALSE(Page->Model->canFetchMore({}));
    // Comparing the whole list in order shows that no run is lost or repeated where two pages
    // meet.
    EXPECT_EQ(shownIds(), idsOf(Own->page({}, 0, kRuns)));
}

// Two runs' snapshots: the default table, with some columns of some variables changed in the
// second.
TEST_F(RunsPageTest, CompareListsExactlyTheDifferingSettings) {
    Catalogue& catalogue = fill(2);
    const std::string first = folder() + "record_0.dsf";
    const std::string second = folder() + "record_1.dsf";
    // Both snapshots come from the same settings, so they differ only in what is changed below.
    SaveDataSetFile(QuorinMetDevice, first);
    SaveDataSetFile(QuorinMetDevice, second);
    const std::string a = QuorinMetDevice.Items[0]->VarName;
    const std::string b = QuorinMetDevice.Items[3]->VarName;
    {
        // The block flushes and closes the file before the page reads it.
        platform::IniFile changed(second);
        changed.WriteString(a, ColumnNames[kColValue], "12.5");
        changed.WriteString(b, ColumnNames[kColValue], "0.25");
        changed.WriteString(b, ColumnNames[kColHint], "changed hint");
        changed.Flush();
    }
    // Ids 1 and 2 are those of the two runs just added to a new catalogue. Each is read, given its
    // snapshot and handed back.
    for (const auto& [id, file] : {std::pair{int64_t{1}, first}, std::pair{int64_t{2}, second}}) {
        CatalogueRun run = *catalogue.find(id);
        run.SnapshotFile = file;
        catalogue.add({run});
    }
    open();
    choose({0, 1});
    ASSERT_TRUE(Page->CompareButton->isEnabled());
    Page->CompareButton->click();
    // The dialog does not open within the click, so its pointer is awaited; after closing, the
    // same pointer is awaited to become null.
    ASSERT_TRUE(waitFor([this] { return Page->CompareDialog != nullptr; }));
    const auto* table = Page->CompareDialog->findChild<QTableWidget*>("RunsDifferences");
    ASSERT_NE(table, nullptr);
    std::set<std::pair<std::string, std::string>> listed;
    for (int row = 0; row < table->rowCount(); ++row)
        listed.emplace(table->item(row, 0)->text().toStdString(),
                       table->item(row, 1)->text().toStdString());
    const std::set<std::pair<std::string, std::string>> expected = {
        {a, ColumnNames[kColValue]}, {b, ColumnNames[kColValue]}, {b, ColumnNames[kColHint]}};
    // Whether the newest run comes first or not, each difference is listed once.
    EXPECT_EQ(listed, expected);
    // The set above would swallow a difference listed twice, so the number of rows is checked
    // separately.
    EXPECT_EQ(table->rowCount(), 3);
    Page->CompareDialog->close();
    EXPECT_TRUE(waitFor([this] { return Page->CompareDialog == nullptr; }));
}

TEST_F(RunsPageTest, CompareNeedsTwoRunsWithSnapshots) {
    fill(3);
    open();
    choose({0, 1});
    EXPECT_FALSE(Page->CompareButton->isEnabled()) << "made-up runs have no snapshot";
    choose({0});
    EXPECT_FALSE(Page->RunAgainButton->isEnabled());
    // Plotting needs no snapshot, so a run that cannot be run again can still be plotted.
    EXPECT_TRUE(Page->PlotButton->isEnabled());
}

TEST_F(RunsPageTest, RunAgainLoadsTheSnapshotOnlyAfterYes) {
    Catalogue& catalogue = fill(1);
    // A variable whose largest value differs from its value now: the snapshot holds that.
    int32_t index = -1;
    for (int32_t i = 0; i < QuorinMetDevice.Count && index < 0; ++i) {
        const CQuorinMetDataItem* item = QuorinMetDevice.Items[i];
        // The value must not already be at its maximum, or loading the snapshot would change
        // nothing and Yes could not be told from No.
        if (item != nullptr && item->ValueMaxClip > item->ValueMinClip &&
            item->Value != item->ValueMaxClip)
            index = i;
    }
    ASSERT_GE(index, 0);
    CQuorinMetDataItem& item = *QuorinMetDevice.Items[index];
    const float before = item.Value;
    const float wanted = item.ValueMaxClip;
    const std::string snapshot = folder() + "record_0.dsf";
    SaveDataSetFile(QuorinMetDevice, snapshot);
    {
        platform::IniFile changed(snapshot);
        // Only the snapshot gets the maximum; the live variable keeps its value until the file is
        // loaded.
        changed.WriteString(item.VarName, ColumnNames[kColValue],
                            item.ColumnText(kColValueMaxClip));
        changed.Flush();
    }
    CatalogueRun run = *catalogue.find(1);
    run.SnapshotFile = snapshot;
    catalogue.add({run});
    open();
    choose({0});
    ASSERT_TRUE(Page->RunAgainButton->isEnabled());
    QString asked;
    // No comes first: after a Yes the variable already holds the wanted value, and a No could no
    // longer be shown to leave it alone.
    for (const bool yes : {false, true}) {
        Page->Confirm = [&asked, yes](const QString& question) {
            asked = question;
            return yes;
        };
        Page->RunAgainButton->click();
        EXPECT_TRUE(asked.contains(QString::fromStdString(snapshot)));
        EXPECT_FLOAT_EQ(item.Value, yes ? wanted : before) << (yes ? "after Yes" : "after No");
    }
}

TEST_F(RunsPageTest, TagsAndNotesAreStored) {
    fill(3);
    open();
    choose({1});
    const int64_t id = Page->Model->run(1).Id;
    // The doubled space and the repeated word are deliberate: the stored tags are expected as
    // "drift reference", each tag once and one space between.
    Page->TagsEdit->setText("drift  reference drift");
    Page->NotesEdit->setText("re-measured, see the log");
    QSignalSpy edited(Page.get(), &RunsPage::edited);
    // Enter in the notes saves as the button does.
    QTest::keyClick(Page->NotesEdit, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&edited] { return edited.count() > 0; }));
    // Read through the test's own connection, which shows that the edit reached the file and not
    // only the page's model, checked last.
    const std::optional<CatalogueRun> stored = Own->find(id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->Tags, "drift reference");
    EXPECT_EQ(stored->Notes, "re-measured, see the log");
    EXPECT_EQ(Page->Model->run(1).Tags, "drift reference");
}

TEST_F(RunsPageTest, ACatalogueLockedByAnotherProgramIsReadAndARefusedSaveIsTold) {
    fill(3);
    catalogue::SqliteDatabase other(Path, false);
    // In SQLite an exclusive transaction still lets other connections read in WAL mode but shuts
    // them out in the other journal modes, so the opening below depends on WAL.
    other.execute("BEGIN EXCLUSIVE");
    open();
    EXPECT_EQ(Page->Model->total(), 3) << "readers never wait for a writer";
    choose({0});
    QSignalSpy edited(Page.get(), &RunsPage::edited);
    Page->TagsEdit->setText("reference");
    Page->SaveEditButton->click();
    // The signal marks the end of an attempt to save, refused or not; the status text tells which
    // it was.
    ASSERT_TRUE(waitFor([&edited] { return edited.count() > 0; }));
    EXPECT_TRUE(Page->StatusLabel->text().contains("database is locked"))
        << Page->StatusLabel->text().toStdString();
    other.execute("ROLLBACK");
    EXPECT_EQ(Own->find(Page->Model->run(0).Id)->Tags, "");
}

TEST_F(RunsPageTest, ExportWritesEveryShownRunAsTheCommandLineDoes) {
    Catalogue& catalogue = fill(RunsTableModel::kPageRows + 30);
    open();
    Page->KindBox->setCurrentIndex(2);
    Page->applyFilter();
    waitForRows();
    Page->Table->sortByColumn(RunsTableModel::columnOf("thermal_resistance"), Qt::AscendingOrder);
    waitForRows();
    const QString file = Folder.filePath("shown.csv");
    // Answers in place of the file dialog, which would otherwise wait for a person.
    Page->SaveFileDialog = [&file](const QString&) { return file; };
    QSignalSpy exported(Page.get(), &RunsPage::exported);
    Page->ExportButton->click();
    ASSERT_TRUE(waitFor([&exported] { return exported.count() > 0; }));
    RunQuery query;
    query.Kind = "cv";
    query.SortColumn = "thermal_resistance";
    query.Descending = false;
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // Compared byte for byte with all the matching runs, their number taken from count(), not just
    // with a page of them.
    EXPECT_EQ(written.readAll().toStdString(),
              runsCsv(catalogue.page(query, 0, catalogue.count(query))));
}

// Result files of C-V runs as the benchmark makes them: 20 rows, no figures files.
void writeResultFiles(const std::string& folder, int count) {
    for (int f = 0; f < count; ++f) {
        // Binary mode keeps the written line ends exactly as given on every platform.
        std::FILE* file =
            std::fopen((folder + "record_" + std::to_string(f) + ".dat").c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fputs("ISet\tUDc\tIDc\tRDc\tPLoad\tRAmb\tAlpha\tTempAmb\t\r\n", file);
        // RDc climbs 0.08 a row while PLoad climbs 0.5, a slope of 0.16 in every file; f % 7 only
        // shifts RDc by up to 0.006. Row 20 of file 0 has RDc 101.6 and PLoad 10.
        for (int i = 1; i <= 20; ++i)
            std::fprintf(file, "%d\t1\t1\t%.4f\t%.3f\t100\t3.93\t20\t\r\n", i,
                         100.0 + 0.08 * i + 0.001 * (f % 7), 0.5 * i);
        std::fclose(file);
    }
}

TEST_F(RunsPageTest, RescanStoppedByCancelKeepsWhatItAdded) {
    constexpr int kFiles = 1000;
    // A folder apart from the catalogue's own, so the rescan meets only the result files.
    QTemporaryDir results;
    const std::string folder = results.path().toStdString() + "/";
    writeResultFiles(folder, kFiles);
    fill(0);
    open();
    Page->FolderDialog = [&results](const QString&) { return results.path(); };
    // Held once some files are read in, until Cancel is clicked.
    constexpr size_t kHeldAt = 10;
    // Atomic because the rescan calls the hook on another thread: it spins there while this thread
    // goes on to click Cancel.
    std::atomic<bool> held{false};
    std::atomic<bool> cancelled{false};
    Page->RescanReached = [&held, &cancelled](size_t done) {
        if (done < kHeldAt)
            return;
        held = true;
        while (!cancelled)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    QSignalSpy rescanned(Page.get(), &RunsPage::rescanned);
    Page->RescanButton->click();
    ASSERT_TRUE(Page->rescanning());
    EXPECT_TRUE(Page->CancelButton->isVisibleTo(Page.get()));
    // The outcome is kept and asserted only after the release below. Asserting here would leave
    // the test with the rescan still spinning on local variables.
    const bool wasHeld = waitFor([&held] { return held.load(); }, kRescanWaitMs);
    // Cancel is clicked before the hook is released, so the rescan finds the request as soon as it
    // goes on and cannot first run to the end.
    Page->CancelButton->click();
    cancelled = true;
    Page->RescanReached = nullptr;
    ASSERT_TRUE(wasHeld);
    ASSERT_TRUE(waitFor([&rescanned] { return rescanned.count() == 1; }, kRescanWaitMs));
    waitForRows();
    const int64_t kept = Own->count({});
    // Both bounds matter: above zero shows that stopping does not undo the rows added, below 1000
    // that the rescan really stopped early.
    EXPECT_GT(kept, 0);
    EXPECT_LT(kept, kFiles);
    EXPECT_EQ(Page->Model->total(), kept);
    EXPECT_TRUE(Page->StatusLabel->text().startsWith("Rescan stopped: " + QString::number(kept) +
                                                     " run(s) added"))
        << Page->StatusLabel->text().toStdString();
    EXPECT_FALSE(Page->CancelButton->isVisibleTo(Page.get()));

    // The next rescan adds the rest.
    Page->RescanButton->click();
    // The same spy goes on counting, so the second rescan is its second signal.
    ASSERT_TRUE(waitFor([&rescanned] { return rescanned.count() == 2; }, kRescanWaitMs));
    waitForRows();
    EXPECT_EQ(Own->count({}), kFiles);
    // The two numbers add up to 1000: had 10 runs been kept, this would read 990 added and 10
    // already catalogued.
    EXPECT_TRUE(Page->StatusLabel->text().startsWith(
        QString("Rescan done: %1 run(s) added, %2 already catalogued")
            .arg(kFiles - kept)
            .arg(kept)))
        << Page->StatusLabel->text().toStdString();
}

TEST_F(RunsPageTest, ARunEndedMeanwhileIsShown) {
    fill(4);
    open();
    // The page is told of the end before the row exists. The pause lets its first look find
    // nothing, so the run can appear only if the page asks again.
    Page->onSessionEvent(RunEnded{});
    // The follower writes the run's row a moment after the run's end.
    QTest::qWait(50);
    Own->add({madeUpRun(4, folder())});
    ASSERT_TRUE(waitFor([this] { return Page->Model->total() == 5; }));
    EXPECT_EQ(Page->Model->rowCount(), 5);
}

// The whole way in the window: the run's end on the session's stream, its row written by the
// catalogue's follower on its own thread, the page asking again until it is in.
TEST_F(RunsPageTest, ARunsEndReachesTheWindowsPageThroughTheFollower) {
    fill(2);
    QuorinMetVars.Open(Folder.filePath("quorinmet.ini").toStdString(), "quorinmet");
    // Must exist before the run is announced, since it is what writes the run's row. It outlives
    // the window, being destroyed at the end of the test.
    const CatalogueFollowing following(testSession(), Path);
    auto form = std::make_unique<TForm1>(testSession());
    // With the window's timer stopped, the test itself decides when the session's news is
    // published.
    form->Timer1->stop();
    RunsPage& page = *form->Runs;
    page.setCatalogueFile(Path);
    page.openCatalogue();
    ASSERT_TRUE(waitFor([&page] { return page.opened() && page.Model->total() == 2; }));
    announceRunStarted(RunKind::AmbientRes);
    announceRunEnded(RunKind::AmbientRes, RunEnd::Completed);
    testSession().publishNews();
    ASSERT_TRUE(waitFor([&page] { return page.Model->total() == 3; }));
    // The made-up runs are a C-V run and a transient.
    const auto ambient = [&page] {
        // When no ambient run is found an empty run comes back, and the outcome check below then
        // fails instead of reading a wrong row.
        for (int row = 0; row < page.Model->rowCount(); ++row)
            if (page.Model->run(row).Kind == "ambient")
                return page.Model->run(row);
        return CatalogueRun{};
    }();
    EXPECT_EQ(ambient.Outcome, "completed");
    // The window is destroyed before the settings file opened for it is released.
    form.reset();
    QuorinMetVars.IniFile.reset();
}

TEST_F(RunsPageTest, TheChosenRunAndItsWordsBeingTypedStayWhenARunEnds) {
    fill(4);
    open();
    choose({1});
    const int64_t id = Page->Model->run(1).Id;
    Page->NotesEdit->setText("half typed");
    Own->add({madeUpRun(4, folder())});
    Page->onSessionEvent(RunEnded{});
    ASSERT_TRUE(waitFor([this] { return Page->Model->total() == 5; }));
    const std::vector<CatalogueRun> chosen = Page->chosenRuns();
    ASSERT_EQ(chosen.size(), 1u);
    // Checked by id because the row moves: the new run is the newest and goes on top, pushing the
    // chosen one from row 1 to row 2.
    EXPECT_EQ(chosen[0].Id, id);
    EXPECT_EQ(Page->NotesEdit->text(), "half typed");
}

// What stands where the catalogue should be, and the reason the page gives.
struct BrokenCase {
    const char* Name;
    // Puts the obstacle in the folder at the moment the case runs and returns the path to give the
    // page.
    std::function<std::string(const std::string& folder)> Make;  // the catalogue's path
    const char* Reason;
};

TEST_F(RunsPageTest, ACatalogueThatCannotBeOpenedIsToldAndNothingElseOffered) {
    const BrokenCase cases[] = {
        {"a folder",
         [](const std::string& folder) {
             mkdir((folder + "folder.sqlite").c_str(), 0755);
             return folder + "folder.sqlite";
         },
         "is a folder, not a database file"},
        {"a FIFO",
         [](const std::string& folder) {
             // Opening a FIFO just for reading waits until somebody writes to it, so the page has
             // to recognise the kind of file to give this reason rather than hang.
             mkfifo((folder + "fifo.sqlite").c_str(), 0644);
             return folder + "fifo.sqlite";
         },
         "is a FIFO, not a database file"},
        {"a newer program's catalogue",
         [](const std::string& folder) {
             const std::string path = folder + "newer.sqlite";
             { const CatalogueOpening made = Catalogue::open(path); }
             // The block above has closed the connection that made the catalogue, so the version
             // is raised on a finished file.
             catalogue::SqliteDatabase database(path, false);
             database.execute("PRAGMA user_version=99");
             return path;
         },
         "was written by a newer QuorinMet"},
        {"no folder for one", [](const std::string&) { return std::string(); },
         "There is no folder for the run catalogue"},
    };
    for (const BrokenCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto page = std::make_unique<RunsPage>();
        page->setCatalogueFile(c.Make(folder()));
        // Showing the page is enough to start the opening; openCatalogue() is not called here.
        page->show();
        ASSERT_TRUE(waitFor([&page] { return page->ProblemLabel->isVisibleTo(page.get()); }));
        EXPECT_FALSE(page->opened());
        EXPECT_TRUE(page->ProblemLabel->text().contains(c.Reason))
            << page->ProblemLabel->text().toStdString();
        EXPECT_FALSE(page->Body->isVisibleTo(page.get()));
    }
}

TEST_F(RunsPageTest, EveryControlHasAnAccessibleName) {
    fill(3);
    open();
    int controls = 0;
    for (QWidget* control : Page->findChildren<QWidget*>()) {
        if (qobject_cast<QAbstractButton*>(control) || qobject_cast<QComboBox*>(control) ||
            qobject_cast<QLineEdit*>(control) || qobject_cast<QTableView*>(control) ||
            qobject_cast<QProgressBar*>(control)) {
            // Counted before Qt's own parts are skipped, so the minimum at the end includes them.
            ++controls;
            // Parts of Qt's own (an edit box's clear button, the table's corner button) are
            // named by Qt.
            QWidget* parent = control->parentWidget();
            if (qobject_cast<QComboBox*>(parent) != nullptr ||
                qobject_cast<QLineEdit*>(parent) != nullptr ||
                qobject_cast<QTableView*>(parent) != nullptr)
                continue;
            EXPECT_FALSE(control->accessibleName().isEmpty())
                << control->metaObject()->className() << " " << control->objectName().toStdString();
        }
    }
    // Without a minimum the test would also pass if the search found no controls at all.
    EXPECT_GE(controls, 16);
}

TEST_F(RunsPageTest, ACatalogueThatCouldNotBeOpenedIsTriedAgainWhenThePageShows) {
    ASSERT_EQ(mkdir(Path.c_str(), 0755), 0);
    Page->setCatalogueFile(Path);
    Page->show();
    ASSERT_TRUE(waitFor([this] { return Page->ProblemLabel->isVisibleTo(Page.get()); }));
    // rmdir removes only an empty folder, so this also shows that the failed opening left nothing
    // inside.
    ASSERT_EQ(rmdir(Path.c_str()), 0);
    // Hiding first makes the next show() a real change of visibility, which is what sets off the
    // second attempt.
    Page->hide();
    Page->show();
    ASSERT_TRUE(waitFor([this] { return Page->opened() && !Page->Model->asking(); }));
    EXPECT_FALSE(Page->ProblemLabel->isVisibleTo(Page.get()));
    EXPECT_TRUE(Page->Body->isVisibleTo(Page.get()));
}

TEST_F(RunsPageTest, RunsIsTheTabAfterPlanAndOpensTheChosenRunsInThePlot) {
    QTemporaryDir results;
    writeResultFiles(results.path().toStdString() + "/", 3);
    CatalogueOpening opening = Catalogue::open(Path);
    ASSERT_TRUE(opening.Opened);
    // Catalogues the files directly, without the page, so the runs have result files that exist
    // and can be plotted.
    rescanFolder(*opening.Opened, results.path().toStdString(), {});
    QuorinMetVars.Open(Folder.filePath("quorinmet.ini").toStdString(), "quorinmet");
    auto form = std::make_unique<TForm1>(testSession());
    form->Timer1->stop();
    const int plan = form->PageControl1->indexOf(form->PlanPage1);
    EXPECT_EQ(plan, form->PageControl1->indexOf(form->TabSheet5) + 1);
    EXPECT_EQ(form->PageControl1->indexOf(form->Runs), plan + 1);
    EXPECT_EQ(form->PageControl1->tabText(plan + 1), "Runs");
    RunsPage& page = *form->Runs;
    page.setCatalogueFile(Path);
    page.openCatalogue();
    ASSERT_TRUE(waitFor([&page] { return page.opened() && page.Model->total() == 3; }));
    page.Table->selectRow(0);
    // Adds row 2 to the selection; row 1 stays out, so the plot must take the chosen runs and not
    // a continuous range.
    page.Table->selectionModel()->select(page.Model->index(2, 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
    page.PlotButton->click();
    EXPECT_EQ(form->PageControl1->currentWidget(), form->TabSheet5);
    // Switching to the plot happens with the click, but the files are read afterwards, so the list
    // is checked only when reading has ended.
    ASSERT_TRUE(waitFor([&form] { return !form->PlotPage1->readingFiles(); }));
    ASSERT_EQ(form->PlotPage1->FileList->count(), 2);
    // Entry 0 of the list belongs to table row 0 and entry 1 to table row 2, hence row * 2.
    for (const int row : {0, 1})
        EXPECT_EQ(form->PlotPage1->FileList->item(row)->data(Qt::UserRole).toString(),
                  QString::fromStdString(page.Model->run(row * 2).ResultFile));
    EXPECT_TRUE(Errors.empty());
    form.reset();
    QuorinMetVars.IniFile.reset();
}

}  // namespace
