// Owning handles over SQLite's connection and statement, and the few calls the store makes
// through them. Every value reaches SQL as a bound parameter.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace moying {

struct SqliteClose {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using SqliteDatabase = std::unique_ptr<sqlite3, SqliteClose>;

struct SqliteFinalize {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};

// One prepared statement; binding counts parameters from 1, as SQLite does.
class SqliteStatement {
public:
    // An invalid statement (ok() false) when sql does not prepare; error() tells why.
    SqliteStatement(sqlite3* db, std::string_view sql);

    bool ok() const { return statement_ != nullptr; }
    int error() const { return error_; }

    // Bytes as a blob: the program's texts are GBK, which SQLite's text functions do not read.
    SqliteStatement& Bind(int index, std::string_view bytes);
    SqliteStatement& Bind(int index, std::int64_t value);

    // Makes the statement ready to run again with new values (the old ones stay bound until
    // replaced).
    void Reset();

    // SQLITE_ROW, SQLITE_DONE or an error code.
    int Step();
    // Steps to the end: SQLITE_DONE, or the error that stopped it.
    int Run();

    // A blob or text column's bytes.
    std::string ColumnBytes(int column) const;
    std::int64_t ColumnInt(int column) const;
    bool ColumnIsNull(int column) const;

private:
    std::unique_ptr<sqlite3_stmt, SqliteFinalize> statement_;
    int error_ = SQLITE_OK;
};

// A write transaction that is rolled back unless committed: a change of several rows lands
// whole or not at all.
class SqliteTransaction {
public:
    explicit SqliteTransaction(sqlite3* db);
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;

    bool began() const { return began_; }
    bool Commit();

private:
    sqlite3* db_;
    bool began_ = false;
    bool done_ = false;
};

// Runs statements without parameters (schema steps, pragmas); SQLITE_OK or the first error.
int ExecuteSql(sqlite3* db, const char* sql);

// The single integer the first row of a query gives, or nothing on an error or no row.
std::optional<std::int64_t> QueryInteger(sqlite3* db, std::string_view sql);

}  // namespace moying
