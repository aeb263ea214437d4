// The SQLite wrapper: each call's result code checked and turned into SqliteError.
#include "catalogue/Sqlite.h"

#include <sqlite3.h>

namespace catalogue {

namespace {

// Takes the connection's message, which says more than the code's general text, so it must run
// before another call on that connection replaces it.
void check(sqlite3* handle, int result) {
    if (result != SQLITE_OK)
        throw SqliteError(result,
                          handle != nullptr ? sqlite3_errmsg(handle) : sqlite3_errstr(result));
}

}  // namespace

// The low byte is the primary result code, so an extended one such as 517 (busy, snapshot) is held
// as 5 (busy).
SqliteError::SqliteError(int code, const std::string& message)
    : std::runtime_error(message), Code(code & 0xff) {}

// NOMUTEX leaves out SQLite's own lock on the connection, so two threads must not use one object
// at the same time.
SqliteDatabase::SqliteDatabase(const std::string& path, bool create) {
    const int flags =
        SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
    const int result = sqlite3_open_v2(path.c_str(), &Handle, flags, nullptr);
    if (result != SQLITE_OK) {
        // A failed open usually still yields a handle. Its message is copied before the close, and
        // the close happens here because the destructor does not run when a constructor throws.
        const std::string message =
            Handle != nullptr ? sqlite3_errmsg(Handle) : sqlite3_errstr(result);
        sqlite3_close_v2(Handle);
        Handle = nullptr;
        throw SqliteError(result, message);
    }
    sqlite3_extended_result_codes(Handle, 0);
}

SqliteDatabase::~SqliteDatabase() {
    sqlite3_close_v2(Handle);
}

void SqliteDatabase::execute(const std::string& sql) {
    char* message = nullptr;
    const int result = sqlite3_exec(Handle, sql.c_str(), nullptr, nullptr, &message);
    if (result != SQLITE_OK) {
        // SQLite allocated the message, so it is copied first, then freed, before the throw.
        const std::string text = message != nullptr ? message : sqlite3_errstr(result);
        sqlite3_free(message);
        throw SqliteError(result, text);
    }
}

// Reads the first column of the first row; no row, or a NULL, gives 0.
int64_t SqliteDatabase::integer(const std::string& sql) {
    SqliteStatement statement(*this, sql);
    return statement.step() ? statement.integer(0) : 0;
}

void SqliteDatabase::setBusyTimeout(int milliseconds) {
    check(Handle, sqlite3_busy_timeout(Handle, milliseconds));
}

bool SqliteDatabase::readOnly() const {
    // Asks the open database, because SQLite may open a write-protected file read-only although
    // READWRITE was requested.
    return sqlite3_db_readonly(Handle, "main") == 1;
}

int64_t SqliteDatabase::lastInsertId() const {
    return sqlite3_last_insert_rowid(Handle);
}

SqliteStatement::SqliteStatement(SqliteDatabase& database, const std::string& sql)
    : Database(database) {
    // Only the first statement of the text is compiled; anything after it is ignored.
    check(database.handle(), sqlite3_prepare_v2(database.handle(), sql.c_str(),
                                                static_cast<int>(sql.size()), &Handle, nullptr));
}

SqliteStatement::~SqliteStatement() {
    sqlite3_finalize(Handle);
}

// Indexes count from 1. SQLITE_TRANSIENT makes SQLite copy the text, so the caller's string may go
// away before the step.
void SqliteStatement::bind(int index, const std::string& text) {
    check(Database.handle(), sqlite3_bind_text(Handle, index, text.data(),
                                               static_cast<int>(text.size()), SQLITE_TRANSIENT));
}

void SqliteStatement::bind(int index, int64_t value) {
    check(Database.handle(), sqlite3_bind_int64(Handle, index, value));
}

void SqliteStatement::bind(int index, double value) {
    check(Database.handle(), sqlite3_bind_double(Handle, index, value));
}

void SqliteStatement::bind(int index, const std::optional<double>& value) {
    if (value)
        bind(index, *value);
    else
        bindNull(index);
}

void SqliteStatement::bindNull(int index) {
    check(Database.handle(), sqlite3_bind_null(Handle, index));
}

// True means a row is ready to read, false that the statement has finished; any other result
// throws.
bool SqliteStatement::step() {
    const int result = sqlite3_step(Handle);
    if (result == SQLITE_ROW)
        return true;
    if (result == SQLITE_DONE)
        return false;
    // The step's own code; the reset clears it for the next run.
    const std::string message = sqlite3_errmsg(Database.handle());
    sqlite3_reset(Handle);
    throw SqliteError(result, message);
}

// Readies the statement to run again; bound values stay until bound anew. The result is ignored
// because it only repeats a step's error, which step has thrown already.
void SqliteStatement::reset() {
    sqlite3_reset(Handle);
}

std::string SqliteStatement::text(int column) const {
    // The text is fetched before its length, so that the byte count is that of the UTF-8 form. The
    // copy is needed because the next step or reset invalidates the pointer.
    const auto* bytes = sqlite3_column_text(Handle, column);
    if (bytes == nullptr)
        return {};
    return std::string(reinterpret_cast<const char*>(bytes),
                       static_cast<size_t>(sqlite3_column_bytes(Handle, column)));
}

int64_t SqliteStatement::integer(int column) const {
    return sqlite3_column_int64(Handle, column);
}

std::optional<double> SqliteStatement::real(int column) const {
    // SQLite reads NULL as 0.0, so the type is asked first to keep "no figure" apart from zero.
    if (sqlite3_column_type(Handle, column) == SQLITE_NULL)
        return std::nullopt;
    return sqlite3_column_double(Handle, column);
}

SqliteTransaction::SqliteTransaction(SqliteDatabase& database) : Database(database) {
    // IMMEDIATE takes the write lock at once, so a busy database shows here, before any work, and
    // not at a later write.
    Database.execute("BEGIN IMMEDIATE");
}

SqliteTransaction::~SqliteTransaction() {
    // Without a commit, as when an exception leaves the scope, the changes are undone. Nothing may
    // escape a destructor, so a failing rollback is swallowed.
    if (!Done) {
        try {
            Database.execute("ROLLBACK");
        } catch (const SqliteError&) {
            // A failed statement may have rolled back already.
        }
    }
}

void SqliteTransaction::commit() {
    Database.execute("COMMIT");
    // Set only once COMMIT has succeeded; if it throws, the destructor still rolls back.
    Done = true;
}

}  // namespace catalogue
