// The run catalogue: one SQLite database file with a row per run, shared by every copy of the
// program (WAL, a busy timeout, each write one transaction). The files stay the record; the
// catalogue only finds them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/CatalogueRun.h"
#include "catalogue/RunQuery.h"
#include "catalogue/Sqlite.h"

class Catalogue;

// What opening the catalogue's file found.
struct CatalogueOpening {
    // None when the file cannot be used now (Problem says why); try again later.
    std::unique_ptr<Catalogue> Opened;
    // The database was made just now (none stood there, or one was set aside): it holds no
    // run until the result files are read into it.
    bool Fresh = false;
    // One sentence for the operator: why there is no catalogue, or what was set aside and why.
    std::string Problem;
};

class Catalogue {
public:
    // The schema this program writes (PRAGMA user_version).
    static constexpr int kSchemaVersion = 1;
    // How long a write waits for another program's transaction.
    static constexpr int kDefaultBusyMs = 2000;

    // Opens the catalogue at path, making it when missing. A file that is no SQLite database
    // (corrupt bytes) or another program's database is set aside (renamed with ".corrupt" or
    // ".foreign") and a fresh one made; a folder, FIFO or device at the name, a database of a
    // newer schema, or a file that cannot be opened gives none, and the name stays as it is.
    static CatalogueOpening open(const std::string& path, int busyMs = kDefaultBusyMs);

    explicit Catalogue(std::string path, int busyMs);

    const std::string& path() const { return Path; }
    bool readOnly() const { return Database.readOnly(); }

    // Adds the runs in one transaction. A run whose result file is in the catalogue already
    // replaces that row (the file was written again) unless keepKnown is set, when the row
    // stays as it is (a rescan). Returns the ids. Throws SqliteError (busy, read-only, full).
    std::vector<int64_t> add(const std::vector<CatalogueRun>& runs, bool keepKnown = false);

    // How many runs the query matches.
    int64_t count(const RunQuery& query);
    // The runs the query matches, in its order, from offset, at most limit of them.
    std::vector<CatalogueRun> page(const RunQuery& query, int64_t offset, int64_t limit);
    // The run of that id.
    std::optional<CatalogueRun> find(int64_t id);
    // The result files the catalogue knows, for a rescan to skip.
    std::vector<std::string> resultFiles();

    // Adds a tag to the run's tags (once); false when there is no such run.
    bool addTag(int64_t id, const std::string& tag);
    // Replaces the run's notes; false when there is no such run.
    bool setNotes(int64_t id, const std::string& notes);
    // Replaces the run's tags with the words of the text, each once, separated by one space;
    // false when there is no such run.
    bool setTags(int64_t id, const std::string& tags);
    // A number that changes whenever another connection (another program, another thread)
    // commits a change: a view asks again only when its rows may have changed.
    int64_t dataVersion();

private:
    void migrate();

    std::string Path;
    catalogue::SqliteDatabase Database;
};

// The catalogue's file: runs.sqlite in the program's data folder ($XDG_DATA_HOME/quorinmet/,
// a profile's folder inside it), or beside the executable where the settings file is (a
// build tree, a portable folder). Empty when there is no such folder.
std::string catalogueFile();
