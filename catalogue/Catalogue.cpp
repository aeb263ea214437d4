// The catalogue's database: opening, setting aside, the schema and its migrations, and the runs.
#include "catalogue/Catalogue.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <array>

#include <cerrno>
#include <cstring>
#include <sstream>

#include "platform/ExecutablePath.h"
#include "platform/FileLocations.h"

using catalogue::SqliteError;
using catalogue::SqliteStatement;
using catalogue::SqliteTransaction;

namespace {

// "QRMT": tells our database from another program's SQLite file.
constexpr int64_t kApplicationId = 0x51524D54;
constexpr const char* kFileName = "runs.sqlite";

// Each step takes the schema from its index to the next version; the last is kSchemaVersion.
const char* const kMigrations[] = {
    // 0 -> 1: the runs and the indexes their searches use.
    "CREATE TABLE runs ("
    " id INTEGER PRIMARY KEY,"
    " kind TEXT NOT NULL,"
    " started TEXT NOT NULL DEFAULT '',"
    " ended TEXT NOT NULL DEFAULT '',"
    " outcome TEXT NOT NULL DEFAULT '',"
    " detail TEXT NOT NULL DEFAULT '',"
    " samples INTEGER NOT NULL DEFAULT 0,"
    " result_file TEXT UNIQUE,"
    " snapshot_file TEXT NOT NULL DEFAULT '',"
    " figures_file TEXT NOT NULL DEFAULT '',"
    " heater TEXT NOT NULL DEFAULT '',"
    " operator TEXT NOT NULL DEFAULT '',"
    " plan TEXT NOT NULL DEFAULT '',"
    " step TEXT NOT NULL DEFAULT '',"
    " tags TEXT NOT NULL DEFAULT '',"
    " notes TEXT NOT NULL DEFAULT '',"
    " thermal_resistance REAL, resistance_at_zero_power REAL,"
    " power_at_working_temperature REAL, highest_temperature REAL,"
    " apparent_time_constant REAL, thermal_time_constant REAL, ramb REAL);"
    "CREATE INDEX runs_ended ON runs(ended);"
    "CREATE INDEX runs_kind_ended ON runs(kind, ended);"
    "CREATE INDEX runs_heater ON runs(heater);"
    "CREATE INDEX runs_thermal_resistance ON runs(thermal_resistance);"
    "CREATE INDEX runs_highest_temperature ON runs(highest_temperature);"
    "CREATE INDEX runs_apparent_time_constant ON runs(apparent_time_constant);",
};
// A new step appended to the list must come with a raised kSchemaVersion, since migrate() uses the
// stored version as the index of the next step to run.
static_assert(std::size(kMigrations) == Catalogue::kSchemaVersion);

// The columns of a row in the order every SELECT and INSERT here names them.
const std::string kColumns =
    "id, kind, started, ended, outcome, detail, samples, ifnull(result_file, ''), snapshot_file, "
    "figures_file, heater, operator, plan, step, tags, notes, thermal_resistance, "
    "resistance_at_zero_power, power_at_working_temperature, highest_temperature, "
    "apparent_time_constant, thermal_time_constant, ramb";

// The text columns before `samples` and those after it, as kColumns names them; the reading and
// the writing of a row take them from here, so the order is written once. Run is CatalogueRun,
// const or not.
template <typename Run>
auto leadingTexts(Run& run) {
    // The pointers lead into run itself, so they are good only while it lives. A const run gives
    // pointers to const strings for binding, any other gives writable ones for rowOf().
    return std::array{&run.Kind, &run.Started, &run.Ended, &run.Outcome, &run.Detail};
}

template <typename Run>
auto trailingTexts(Run& run) {
    // These nine follow `samples` without a gap. ResultFile is the one that is NULL in the table
    // when empty: kColumns turns NULL into an empty string on reading, and add() does the reverse
    // on writing.
    return std::array{&run.ResultFile,
                      &run.SnapshotFile,
                      &run.FiguresFile,
                      &run.Context.Heater,
                      &run.Context.Operator,
                      &run.Context.Plan,
                      &run.Context.Step,
                      &run.Tags,
                      &run.Notes};
}

// Reads the columns by position: id at 0, five texts at 1 to 5, samples at 6, nine texts at 7 to
// 15, and the figures from 16. A column added to kColumns must go into the matching list at the
// same place, or every later value lands in the wrong field.
CatalogueRun rowOf(const SqliteStatement& row) {
    CatalogueRun run;
    run.Id = row.integer(0);
    int index = 1;
    for (std::string* text : leadingTexts(run))
        *text = row.text(index++);
    run.Samples = row.integer(index++);
    for (std::string* text : trailingTexts(run))
        *text = row.text(index++);
    // The figures are read in the order of kFigureColumns, which therefore has to match the end of
    // kColumns. A missing figure stays an empty optional.
    for (size_t i = 0; i < kFigureColumns.size(); ++i)
        run.Figures[i] = row.real(index++);
    return run;
}

// What stands at path when it is no regular file ("a folder"), else empty.
std::string notAFile(const std::string& path) {
    struct stat info {};
    // stat follows symbolic links, so a link to a regular file passes. A path where nothing can be
    // found passes as well, since a database may still be made there.
    if (stat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode))
        return {};
    if (S_ISDIR(info.st_mode))
        return "a folder";
    if (S_ISFIFO(info.st_mode))
        return "a FIFO";
    return "a device or socket";
}

// Renames the file (and the journals SQLite keeps beside it) to a free name with the suffix;
// the new name, or empty when it could not be renamed.
std::string setAside(const std::string& path, const std::string& suffix) {
    std::string aside = path + suffix;
    // Takes the first free name, so earlier files set aside are kept: runs.sqlite.corrupt, then
    // runs.sqlite.corrupt-2, then runs.sqlite.corrupt-3.
    for (int n = 2; platform::fileExists(aside); ++n)
        aside = path + suffix + "-" + std::to_string(n);
    if (rename(path.c_str(), aside.c_str()) != 0)
        return {};
    // SQLite finds a journal by the database's name plus its ending, so the journals take the new
    // name too. Left behind, they would lie beside the new database made at the old path.
    for (const char* journal : {"-wal", "-shm", "-journal"})
        if (platform::fileExists(path + journal))
            rename((path + journal).c_str(), (aside + journal).c_str());
    return aside;
}

// Why the open database is not ours to use ("another program's database"), or empty.
std::string foreignReason(catalogue::SqliteDatabase& database) {
    const int64_t application = database.integer("PRAGMA application_id");
    const int64_t tables = database.integer("SELECT count(*) FROM sqlite_master");
    // An id of 0 with no tables is an empty database that nobody has claimed, and it is accepted.
    // An id of 0 with tables, or any other id than ours, means another program made it.
    if (application != kApplicationId && (tables > 0 || application != 0))
        return "another program's database";
    return {};
}

}  // namespace

Catalogue::Catalogue(std::string path, int busyMs) : Path(std::move(path)), Database(Path, true) {
    Database.setBusyTimeout(busyMs);
    // In WAL mode a commit then syncs only at checkpoints: the database stays whole on a crash,
    // and the last runs a power cut may cost are in their files for a rescan.
    Database.execute("PRAGMA synchronous=NORMAL");
}

// Tries the path in stages: refuse what is no regular file, open and identify the database, then
// migrate it. A corrupt or foreign file is renamed and the opening starts again on the freed path.
// Failures come back as text in Problem with Opened left empty; Problem beside a filled Opened
// only tells that the old file was set aside.
CatalogueOpening Catalogue::open(const std::string& path, int busyMs) {
    CatalogueOpening opening;
    for (const char* part : {"", "-wal", "-shm", "-journal"})
        if (const std::string what = notAFile(path + part); !what.empty()) {
            opening.Problem = "the run catalogue " + path + part + " is " + what +
                              ", not a database file: runs are not catalogued until it is moved";
            return opening;
        }
    // Taken before the constructor touches the path, because afterwards a file made just now could
    // not be told from one found there.
    const bool existed = platform::fileExists(path);
    std::string aside;
    std::string reason;
    std::unique_ptr<Catalogue> opened;
    try {
        try {
            // SQLite looks at a file's content only when a statement needs it, so a file that is
            // no database may fail in the constructor's statements or in foreignReason(). Both
            // calls stand in the inner try for that reason.
            opened = std::make_unique<Catalogue>(path, busyMs);
            reason = existed ? foreignReason(opened->Database) : std::string();
        } catch (const SqliteError& error) {
            // Only these two codes say that the content is bad. Any other error, such as a locked
            // database or a denied access, goes to the outer catch, which reports it and leaves
            // the file where it is.
            if (error.code() != SQLITE_NOTADB && error.code() != SQLITE_CORRUPT)
                throw;
            opened.reset();
            reason = std::string("no database (") + error.what() + ")";
        }
        if (reason.empty()) {
            const int64_t version = opened->Database.integer("PRAGMA user_version");
            // A newer schema is left untouched and not set aside, so the newer program can go on
            // using it.
            if (version > kSchemaVersion) {
                opening.Problem = "the run catalogue " + path + " was written by a newer " +
                                  "QuorinMet (schema " + std::to_string(version) +
                                  "): runs are not catalogued";
                return opening;
            }
            // An SQLite error from here on is caught by the outer catch and only reported: the
            // file has already been recognised as ours and is not renamed.
            opened->migrate();
            opening.Opened = std::move(opened);
            opening.Fresh = !existed;
            return opening;
        }
    } catch (const SqliteError& error) {
        opening.Problem = "the run catalogue " + path + " cannot be opened: " + error.what();
        return opening;
    }
    // Closed before the rename.
    opened.reset();
    // The suffix is chosen by how the reason begins, so the wording "no database" set in the catch
    // above must stay in step with this test.
    aside = setAside(path, reason.rfind("no database", 0) == 0 ? ".corrupt" : ".foreign");
    if (aside.empty()) {
        opening.Problem = "the run catalogue " + path + " is " + reason +
                          " and cannot be set aside: " + std::strerror(errno);
        return opening;
    }
    // The path is free now, so this second call finds no file, skips the foreign check and reports
    // the catalogue as Fresh.
    CatalogueOpening fresh = open(path, busyMs);
    if (fresh.Opened)
        fresh.Problem = "the run catalogue " + path + " was " + reason + ": set aside as " + aside +
                        " and a new one made";
    return fresh;
}

void Catalogue::migrate() {
    // WAL lets readers go on while one program writes; a read-only file keeps its mode.
    if (!Database.readOnly())
        Database.execute("PRAGMA journal_mode=WAL");
    // The journal mode is set before this point because SQLite cannot change to WAL inside a
    // transaction. A database already up to date returns here without taking the write lock.
    if (Database.integer("PRAGMA user_version") == kSchemaVersion)
        return;
    SqliteTransaction transaction(Database);
    // Read again inside the lock: another program may have migrated meanwhile.
    for (int64_t version = Database.integer("PRAGMA user_version"); version < kSchemaVersion;
         ++version)
        Database.execute(kMigrations[version]);
    // The id and the version are committed together with the tables. Tables without the id would
    // make foreignReason() take our own database for another program's at the next opening.
    Database.execute("PRAGMA application_id=" + std::to_string(kApplicationId));
    Database.execute("PRAGMA user_version=" + std::to_string(kSchemaVersion));
    transaction.commit();
}

// Inserts the runs, or on a known result file updates its row or, with keepKnown, leaves it alone.
// Returns the ids of the rows written, in the order of runs; a run skipped as known adds no id, so
// the result can be shorter than runs.
std::vector<int64_t> Catalogue::add(const std::vector<CatalogueRun>& runs, bool keepKnown) {
    std::string sql =
        "INSERT INTO runs (kind, started, ended, outcome, detail, samples, result_file, "
        "snapshot_file, figures_file, heater, operator, plan, step, tags, notes";
    for (const FigureColumn& column : kFigureColumns)
        sql += std::string(", ") + column.Column;
    // An empty result file is stored as NULL, because a UNIQUE column accepts any number of NULLs
    // but only one empty string. Runs without a file therefore never conflict and each gets a new
    // row.
    sql += ") VALUES (?, ?, ?, ?, ?, ?, NULLIF(?, ''), ?, ?, ?, ?, ?, ?, ?, ?";
    for (size_t i = 0; i < kFigureColumns.size(); ++i)
        sql += ", ?";
    sql += ") ON CONFLICT(result_file) DO ";
    if (keepKnown) {
        sql += "NOTHING";
    } else {
        // The operator's tags and notes stay with the file's row.
        sql +=
            "UPDATE SET kind = excluded.kind, started = excluded.started, ended = "
            "excluded.ended, outcome = excluded.outcome, detail = excluded.detail, samples = "
            "excluded.samples, snapshot_file = excluded.snapshot_file, figures_file = "
            "excluded.figures_file, heater = excluded.heater, operator = excluded.operator, "
            "plan = excluded.plan, step = excluded.step";
        for (const FigureColumn& column : kFigureColumns)
            sql += std::string(", ") + column.Column + " = excluded." + column.Column;
    }
    sql += " RETURNING id";

    std::vector<int64_t> ids;
    SqliteTransaction transaction(Database);
    // Prepared once for the whole batch, and declared after the transaction so that it is
    // destroyed before it.
    SqliteStatement insert(Database, sql);
    for (const CatalogueRun& run : runs) {
        int index = 1;
        for (const std::string* text : leadingTexts(run))
            insert.bind(index++, *text);
        insert.bind(index++, run.Samples);
        for (const std::string* text : trailingTexts(run))
            insert.bind(index++, *text);
        for (const std::optional<double>& value : run.Figures)
            insert.bind(index++, value);
        // RETURNING gives a row for an insert or an update, but none when DO NOTHING skipped the
        // run.
        if (insert.step())
            ids.push_back(insert.integer(0));
        while (insert.step()) {
        }
        insert.reset();
    }
    // Reached only when every run went in, so an error on the way leaves the whole batch
    // uncommitted.
    transaction.commit();
    return ids;
}

namespace {

// Binds by position, texts first and numbers after them, so the placeholders in the WHERE clause
// have to come in that order.
void bindQuery(SqliteStatement& statement, const QuerySql& sql) {
    int index = 1;
    for (const std::string& text : sql.TextValues)
        statement.bind(index++, text);
    for (const double number : sql.NumberValues)
        statement.bind(index++, number);
}

}  // namespace

int64_t Catalogue::count(const RunQuery& query) {
    const QuerySql sql = querySql(query);
    SqliteStatement statement(Database, "SELECT count(*) FROM runs " + sql.Where);
    bindQuery(statement, sql);
    return statement.step() ? statement.integer(0) : 0;
}

std::vector<CatalogueRun> Catalogue::page(const RunQuery& query, int64_t offset, int64_t limit) {
    const QuerySql sql = querySql(query);
    SqliteStatement statement(Database, "SELECT " + kColumns + " FROM runs " + sql.Where + " " +
                                            sql.OrderBy + " LIMIT ? OFFSET ?");
    bindQuery(statement, sql);
    // LIMIT and OFFSET take the places after the query's own values: with two texts and one number
    // they are parameters 4 and 5.
    const int next = static_cast<int>(sql.TextValues.size() + sql.NumberValues.size()) + 1;
    statement.bind(next, limit);
    statement.bind(next + 1, offset);
    std::vector<CatalogueRun> runs;
    while (statement.step())
        runs.push_back(rowOf(statement));
    return runs;
}

std::optional<CatalogueRun> Catalogue::find(int64_t id) {
    SqliteStatement statement(Database, "SELECT " + kColumns + " FROM runs WHERE id = ?");
    statement.bind(1, id);
    if (!statement.step())
        return std::nullopt;
    return rowOf(statement);
}

std::vector<std::string> Catalogue::resultFiles() {
    // Runs stored without a result file are left out, so the list can be shorter than the table.
    SqliteStatement statement(Database,
                              "SELECT result_file FROM runs WHERE result_file IS NOT NULL");
    std::vector<std::string> files;
    while (statement.step())
        files.push_back(statement.text(0));
    return files;
}

// Expects tag to be a single word, since spaces separate the tags. Returns false for an unknown
// id, and true when the run has the tag afterwards, whether or not it was there before.
bool Catalogue::addTag(int64_t id, const std::string& tag) {
    SqliteTransaction transaction(Database);
    // Read inside the transaction, so the tags written below are built on the ones this
    // transaction saw.
    const std::optional<CatalogueRun> run = find(id);
    if (!run)
        return false;
    // The spaces at both ends make the search match whole words: in " hot fast " the tag "ho" is
    // not found, while "hot" and "fast" are.
    const std::string padded = " " + run->Tags + " ";
    if (padded.find(" " + tag + " ") == std::string::npos) {
        SqliteStatement update(Database, "UPDATE runs SET tags = ? WHERE id = ?");
        update.bind(1, run->Tags.empty() ? tag : run->Tags + " " + tag);
        update.bind(2, id);
        update.step();
    }
    transaction.commit();
    return true;
}

bool Catalogue::setNotes(int64_t id, const std::string& notes) {
    SqliteStatement update(Database, "UPDATE runs SET notes = ? WHERE id = ?");
    update.bind(1, notes);
    update.bind(2, id);
    update.step();
    // SQLite counts the rows the WHERE matched even if the text stays the same, so false means
    // that no run has this id.
    return sqlite3_changes(Database.handle()) > 0;
}

// Replaces all tags, keeping the first of each repeated word: "b a  b" becomes "b a", and blank
// text clears them. The single spaces between words are what addTag() relies on in its search.
bool Catalogue::setTags(int64_t id, const std::string& tags) {
    std::vector<std::string> words;
    std::string word;
    std::istringstream text(tags);
    while (text >> word)
        if (std::find(words.begin(), words.end(), word) == words.end())
            words.push_back(word);
    std::string joined;
    for (const std::string& each : words)
        joined += (joined.empty() ? "" : " ") + each;
    SqliteStatement update(Database, "UPDATE runs SET tags = ? WHERE id = ?");
    update.bind(1, joined);
    update.bind(2, id);
    update.step();
    return sqlite3_changes(Database.handle()) > 0;
}

int64_t Catalogue::dataVersion() {
    // SQLite changes this number when another connection has committed to the database, not for
    // commits made through this one. Only a comparison of two values from the same Catalogue means
    // anything.
    return Database.integer("PRAGMA data_version");
}

std::string catalogueFile() {
    const platform::LocationFacts facts = platform::currentLocationFacts();
    // Where the settings file lives beside the executable, the catalogue does too.
    const std::string folder = facts.ExecutableDirWritable && !facts.Installed
                                   ? platform::writableFolder()
                                   : platform::dataFolder();
    // The name is appended without a separator, so the folder has to end in a slash. An empty
    // result means there is no folder to keep the catalogue in.
    return folder.empty() ? std::string() : folder + kFileName;
}
