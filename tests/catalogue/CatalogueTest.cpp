// The catalogue's rows: added, replaced by a run of the same result file, found by filters and
// pages, tagged and noted, and written by two connections at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <thread>

#include "catalogue/Catalogue.h"
#include "tests/catalogue/CatalogueRows.h"
#include "tests/platform/TempFolder.h"

namespace {

// Exercises the catalogue through its own calls on a database made anew for each test. SetUp opens
// it and leaves it in Runs; addSample fills it with six runs chosen so that the filter cases can
// tell them apart, and files reduces a query's result to short names in order. Most tests use that
// one connection, while the data version and the two-writer tests open further ones on the same
// file.
class CatalogueRows : public ::testing::Test {
protected:
    // A failed ASSERT here makes GoogleTest skip the test body, so the tests use Runs without
    // checking it for null.
    void SetUp() override {
        CatalogueOpening opening = Catalogue::open(Folder.file("runs.sqlite"));
        ASSERT_TRUE(opening.Opened) << opening.Problem;
        EXPECT_TRUE(opening.Fresh);
        EXPECT_EQ(opening.Problem, "");
        Runs = std::move(opening.Opened);
    }

    // Six runs over three days, two heaters.
    void addSample() {
        CatalogueRun tagged = catalogueRow("cv", "2026-12-01T08:00:00Z", "/r/a.dat", 0.020, "H-17");
        tagged.Tags = "reference";
        CatalogueRun noted = catalogueRow("cv", "2026-12-02T09:00:00Z", "/r/b.dat", 0.035, "H-17");
        noted.Notes = "after the Glass-Seal repair";
        CatalogueRun stopped =
            catalogueRow("cv", "2026-12-02T23:59:59Z", "/r/c.dat", 0.041, "H-18");
        stopped.Outcome = "stopped";
        CatalogueRun transient = catalogueRow("transient", "2026-12-03T10:00:00Z", "/r/d.dat", 0);
        transient.Figures[0].reset();
        transient.Figures[4] = 1.5;  // apparent_time_constant
        CatalogueRun ambient = catalogueRow("ambient", "2026-12-03T11:00:00Z", "", 0);
        ambient.Figures[0].reset();
        ambient.Figures[6] = 100.2;  // ramb
        CatalogueRun hot = catalogueRow("cv", "2026-12-03T12:00:00Z", "/r/f.dat", 0.050, "H-17");
        Runs->add({tagged, noted, stopped, transient, ambient, hot});
    }

    // Cuts the three characters "/r/", so "/r/a.dat" becomes "a.dat". The empty name needs its own
    // branch, as substr(3) throws on a text shorter than that. The limit of 100 is well above the
    // six sample runs, so the page holds the whole result.
    std::vector<std::string> files(const RunQuery& query) {
        std::vector<std::string> found;
        for (const CatalogueRun& run : Runs->page(query, 0, 100))
            found.push_back(run.ResultFile.empty() ? "-" : run.ResultFile.substr(3));
        return found;
    }

    // Declared before Runs and therefore destroyed after it: the catalogue closes while its folder
    // object still exists.
    TempFolder Folder;
    std::unique_ptr<Catalogue> Runs;
};

TEST_F(CatalogueRows, ARowReadsBackAsItWasAdded) {
    CatalogueRun run = catalogueRow("cv", "2026-12-01T08:00:00Z", "/r/a.dat", 0.04);
    run.Detail = "ISet reached ISetMax (10.0 mA)";
    run.SnapshotFile = "/r/a.dsf";
    run.FiguresFile = "/r/a.json";
    // Filled by position: heater, operator, plan, step. The four texts differ, so a swapped column
    // would show below.
    run.Context = {"H-17", "Ada", "burn-in", "3"};
    run.Tags = "x y";
    run.Notes = "quote \" and, comma";
    run.Figures[6] = 99.5;
    const std::vector<int64_t> ids = Runs->add({run});
    ASSERT_EQ(ids.size(), 1u);
    const std::optional<CatalogueRun> back = Runs->find(ids[0]);
    ASSERT_TRUE(back);
    // The catalogue gives out the id, so the expected run takes it over before the comparison.
    run.Id = ids[0];
    EXPECT_EQ(back->Id, run.Id);
    EXPECT_EQ(back->Kind, run.Kind);
    EXPECT_EQ(back->Started, run.Started);
    EXPECT_EQ(back->Ended, run.Ended);
    EXPECT_EQ(back->Outcome, run.Outcome);
    EXPECT_EQ(back->Detail, run.Detail);
    EXPECT_EQ(back->Samples, run.Samples);
    EXPECT_EQ(back->ResultFile, run.ResultFile);
    EXPECT_EQ(back->SnapshotFile, run.SnapshotFile);
    EXPECT_EQ(back->FiguresFile, run.FiguresFile);
    EXPECT_EQ(back->Context.Heater, "H-17");
    EXPECT_EQ(back->Context.Operator, "Ada");
    EXPECT_EQ(back->Context.Plan, "burn-in");
    EXPECT_EQ(back->Context.Step, "3");
    EXPECT_EQ(back->Tags, run.Tags);
    EXPECT_EQ(back->Notes, run.Notes);
    // Compares the absent figures too: one that was never set must not read back as 0.
    EXPECT_EQ(back->Figures, run.Figures);
}

TEST_F(CatalogueRows, ARunOfTheSameResultFileReplacesItsRowAndKeepsTheOperatorsWords) {
    const int64_t id = Runs->add({catalogueRow("cv", "2026-12-01T08:00:00Z", "/r/a.dat", 0.04)})[0];
    ASSERT_TRUE(Runs->addTag(id, "good"));
    ASSERT_TRUE(Runs->setNotes(id, "first"));
    // Same result file, so the row is overwritten under its old id. Time and figure are the new
    // run's; the tag and the notes survive, although the new run brings none.
    Runs->add({catalogueRow("cv", "2026-12-02T08:00:00Z", "/r/a.dat", 0.05)});
    EXPECT_EQ(Runs->count({}), 1);
    const std::optional<CatalogueRun> row = Runs->find(id);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->Ended, "2026-12-02T08:00:00Z");
    EXPECT_EQ(row->Figures[0], 0.05);
    EXPECT_EQ(row->Tags, "good");
    EXPECT_EQ(row->Notes, "first");

    // A rescan leaves a known row as it is; runs without a result file never clash.
    Runs->add({catalogueRow("cv", "2026-12-09T08:00:00Z", "/r/a.dat", 0.09)}, true);
    EXPECT_EQ(Runs->find(id)->Ended, "2026-12-02T08:00:00Z");
    Runs->add({catalogueRow("ambient", "2026-12-03T08:00:00Z", "", 0),
               catalogueRow("ambient", "2026-12-03T08:00:00Z", "", 0)});
    // The replaced run and two ambient ones. Those two are equal in every field, but an empty
    // result file does not count as the same file.
    EXPECT_EQ(Runs->count({}), 3);
}

// The result tells whether the run exists, not whether the tag was new: adding "good" again
// returns true and changes nothing. With a single row in the table, id + 1 belongs to no run.
TEST_F(CatalogueRows, TagsAreWordsAddedOnceAndAnUnknownRunIsSaid) {
    const int64_t id = Runs->add({catalogueRow("cv", "2026-12-01T08:00:00Z", "/r/a.dat", 0.04)})[0];
    EXPECT_TRUE(Runs->addTag(id, "good"));
    EXPECT_TRUE(Runs->addTag(id, "H"));
    EXPECT_TRUE(Runs->addTag(id, "good"));
    EXPECT_EQ(Runs->find(id)->Tags, "good H");
    EXPECT_FALSE(Runs->addTag(id + 1, "x"));
    EXPECT_FALSE(Runs->setNotes(id + 1, "x"));
}

// Spaces and tabs both part words, a repeated word is dropped, and the first appearance sets the
// order. The empty text clears the tags and still returns true, because the run exists.
TEST_F(CatalogueRows, TagsSetAsATextAreItsWordsOnce) {
    const int64_t id = Runs->add({catalogueRow("cv", "2026-12-01T08:00:00Z", "/r/a.dat", 0.04)})[0];
    EXPECT_TRUE(Runs->setTags(id, "  drift reference\tdrift "));
    EXPECT_EQ(Runs->find(id)->Tags, "drift reference");
    EXPECT_TRUE(Runs->setTags(id, ""));
    EXPECT_EQ(Runs->find(id)->Tags, "");
    EXPECT_FALSE(Runs->setTags(id + 1, "x"));
}

// The number is compared only with an earlier one from the same connection, and only for being
// equal; the test does not ask that it grows.
TEST_F(CatalogueRows, TheDataVersionMovesWithAnotherConnectionsCommitOnly) {
    const int64_t before = Runs->dataVersion();
    Runs->add({catalogueRow("cv", "2026-12-01T08:00:00Z", "/r/a.dat", 0.04)});
    EXPECT_EQ(Runs->dataVersion(), before) << "its own write";
    CatalogueOpening other = Catalogue::open(Folder.file("runs.sqlite"));
    ASSERT_TRUE(other.Opened);
    other.Opened->add({catalogueRow("cv", "2026-12-01T09:00:00Z", "/r/b.dat", 0.04)});
    EXPECT_NE(Runs->dataVersion(), before);
}

struct FilterCase {
    const char* Name;
    RunQuery Query;
    std::vector<std::string> Files;  // in order, "-" for the run without a file
};

std::ostream& operator<<(std::ostream& out, const FilterCase& c) {
    return out << c.Name;
}

// CatalogueRows already derives from Test, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base.
class CatalogueFilter : public CatalogueRows, public ::testing::WithParamInterface<FilterCase> {};

// Starts from the default query and changes only what the case is about, in one expression that
// fits into the list of cases.
RunQuery query(std::function<void(RunQuery&)> set) {
    RunQuery q;
    set(q);
    return q;
}

// Checks page and count against the same query, as both have to apply the same filter.
TEST_P(CatalogueFilter, MatchesTheRunsItNamesInItsOrder) {
    addSample();
    const FilterCase& c = GetParam();
    EXPECT_EQ(files(c.Query), c.Files);
    EXPECT_EQ(Runs->count(c.Query), static_cast<int64_t>(c.Files.size()));
}

// Without a sort order the newest end time comes first. "%" and "H_17" would match runs if they
// were taken as SQL LIKE patterns, so their empty results show that the text is searched
// literally. An unknown sort column gives the same order as the default.
INSTANTIATE_TEST_SUITE_P(
    Queries, CatalogueFilter,
    ::testing::Values(
        FilterCase{"NewestFirst", {}, {"f.dat", "-", "d.dat", "c.dat", "b.dat", "a.dat"}},
        FilterCase{"OldestFirst",
                   query([](RunQuery& q) { q.Descending = false; }),
                   {"a.dat", "b.dat", "c.dat", "d.dat", "-", "f.dat"}},
        FilterCase{"Kind", query([](RunQuery& q) { q.Kind = "transient"; }), {"d.dat"}},
        FilterCase{"Outcome", query([](RunQuery& q) { q.Outcome = "stopped"; }), {"c.dat"}},
        FilterCase{"HeaterAnyCase",
                   query([](RunQuery& q) { q.Text = "h-17"; }),
                   {"f.dat", "b.dat", "a.dat"}},
        FilterCase{"Tag", query([](RunQuery& q) { q.Text = "REFERENCE"; }), {"a.dat"}},
        FilterCase{"Notes", query([](RunQuery& q) { q.Text = "glass-seal"; }), {"b.dat"}},
        FilterCase{"TextIsNoPattern", query([](RunQuery& q) { q.Text = "%"; }), {}},
        FilterCase{"UnderscoreIsNoWildcard", query([](RunQuery& q) { q.Text = "H_17"; }), {}},
        FilterCase{"ADayWhole",
                   query([](RunQuery& q) {
                       q.From = "2026-12-02";
                       // A bare day as the end takes in the whole day. Compared as plain text,
                       // "2026-12-02T09:00:00Z" sorts after "2026-12-02", and both runs of that
                       // day would be lost.
                       q.To = "2026-12-02";
                   }),
                   {"c.dat", "b.dat"}},
        FilterCase{"FigureAbove",
                   query([](RunQuery& q) {
                       // 0.035, 0.041 and 0.050 pass and 0.020 does not; the transient and ambient
                       // runs have no such figure.
                       q.Figures = {{0, ">", 0.03}};
                   }),
                   {"f.dat", "c.dat", "b.dat"}},
        FilterCase{"FigureRangeAndKind",
                   query([](RunQuery& q) {
                       q.Kind = "cv";
                       // Both conditions must hold. 0.035 is kept by ">=" and 0.050 is shut out by
                       // "<", so the limits themselves are tested.
                       q.Figures = {{0, ">=", 0.035}, {0, "<", 0.05}};
                   }),
                   {"c.dat", "b.dat"}},
        FilterCase{"NoFigureNeverMatches",
                   query([](RunQuery& q) {
                       // Only the transient run has this figure, 1.5. The others would pass as
                       // well if an absent figure counted as 0.
                       q.Figures = {{4, "<", 10}};
                   }),
                   {"d.dat"}},
        FilterCase{"SortByFigure",
                   query([](RunQuery& q) {
                       q.SortColumn = "thermal_resistance";
                       q.Descending = false;
                       // Limits the sort to runs that have the figure, so the case says nothing
                       // about where absent ones would stand.
                       q.Kind = "cv";
                   }),
                   {"a.dat", "b.dat", "c.dat", "f.dat"}},
        FilterCase{"UnknownSortIsTheEnd",
                   query([](RunQuery& q) { q.SortColumn = "ended; DROP TABLE runs"; }),
                   {"f.dat", "-", "d.dat", "c.dat", "b.dat", "a.dat"}}),
    [](const auto& info) { return std::string(info.param.Name); });

// Reads 25 rows at offsets 0, 10 and 20, so the last page is a short one of 5. As all end times
// are equal, the row added last comes first: 124 down to 100.
TEST_F(CatalogueRows, PagesFollowOneAnotherWithoutGapOrRepeat) {
    std::vector<CatalogueRun> rows;
    for (int i = 0; i < 25; ++i)
        // Equal end times: the order must still be stable across pages.
        rows.push_back(catalogueRow("cv", "2026-12-01T08:00:00Z",
                                    "/r/" + std::to_string(100 + i) + ".dat", 0.01 * i));
    Runs->add(rows);
    std::vector<std::string> seen;
    for (int64_t offset = 0; offset < 25; offset += 10)
        for (const CatalogueRun& run : Runs->page({}, offset, 10))
            seen.push_back(run.ResultFile);
    ASSERT_EQ(seen.size(), 25u);
    EXPECT_EQ(seen.front(), "/r/124.dat");
    EXPECT_EQ(seen.back(), "/r/100.dat");
    std::sort(seen.begin(), seen.end());
    // unique finds only neighbouring repeats, hence the sort before it; it returns the end when
    // there are none.
    EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end());
}

// Each thread opens a connection of its own and waits up to the default busy time for the other's
// lock. The prefixes keep the file names apart, since equal names would replace each other's rows
// and spoil the count of 400. An SqliteError that left a thread would end the whole test program.
TEST_F(CatalogueRows, TwoWritersAtOnceLoseNoRow) {
    constexpr int kEach = 200;
    const auto writer = [this](const std::string& prefix) {
        Catalogue mine(Folder.file("runs.sqlite"), Catalogue::kDefaultBusyMs);
        for (int i = 0; i < kEach; ++i)
            mine.add({catalogueRow("cv", "2026-12-01T08:00:00Z",
                                   prefix + std::to_string(i) + ".dat", 0.04)});
    };
    std::thread first(writer, "/a/");
    std::thread second(writer, "/b/");
    first.join();
    second.join();
    EXPECT_EQ(Runs->count({}), 2 * kEach);
}

}  // namespace
