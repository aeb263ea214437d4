// A small RAII wrapper of the SQLite C library: a connection, a prepared statement, a
// transaction, and errors as exceptions that carry SQLite's result code.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace catalogue {

// A call SQLite refused: its primary result code (SQLITE_BUSY, SQLITE_READONLY, SQLITE_FULL,
// SQLITE_NOTADB, ...) and its message.
class SqliteError : public std::runtime_error {
public:
    SqliteError(int code, const std::string& message);
    int code() const { return Code; }

private:
    int Code;
};

// One open connection; closed when destroyed.
class SqliteDatabase {
public:
    // Opens (creating when create is set) the database file; throws SqliteError.
    SqliteDatabase(const std::string& path, bool create);
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    // Runs statements that return no rows; throws SqliteError.
    void execute(const std::string& sql);
    // The first column of the first row of a query as an integer (0 without a row).
    int64_t integer(const std::string& sql);
    // How long a statement waits for another connection's lock before SQLITE_BUSY.
    void setBusyTimeout(int milliseconds);
    // True when the connection cannot write (a read-only file or folder).
    bool readOnly() const;
    int64_t lastInsertId() const;

    sqlite3* handle() const { return Handle; }

private:
    sqlite3* Handle = nullptr;
};

// A prepared statement with its parameters bound from 1; finalized when destroyed.
class SqliteStatement {
public:
    SqliteStatement(SqliteDatabase& database, const std::string& sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    void bind(int index, const std::string& text);
    void bind(int index, int64_t value);
    void bind(int index, double value);
    // An empty value binds NULL.
    void bind(int index, const std::optional<double>& value);
    void bindNull(int index);

    // Steps once: true when a row is there to read, false when the statement is done.
    bool step();
    // Makes the statement ready to run again, its bindings kept.
    void reset();

    std::string text(int column) const;
    int64_t integer(int column) const;
    // NULL gives none.
    std::optional<double> real(int column) const;

private:
    SqliteDatabase& Database;
    sqlite3_stmt* Handle = nullptr;
};

// BEGIN IMMEDIATE on construction (the write lock taken at once, so two writers never deadlock
// upgrading a read lock), ROLLBACK when destroyed before commit.
class SqliteTransaction {
public:
    explicit SqliteTransaction(SqliteDatabase& database);
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;

    void commit();

private:
    SqliteDatabase& Database;
    bool Done = false;
};

}  // namespace catalogue
