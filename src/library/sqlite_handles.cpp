/*
 * Wraps SQLite's prepare, bind, step and transaction calls so callers chain binds and check one
 * result at the end. A statement keeps its first failure in error_: after a failed prepare, bind
 * or step, later binds do nothing and later steps answer that code without calling SQLite, until
 * Reset clears it. SqliteTransaction begins in its constructor and rolls back in its destructor
 * unless Commit succeeded.
 */
#include "library/sqlite_handles.h"

#include <limits>

namespace moying {

SqliteStatement::SqliteStatement(sqlite3* db, std::string_view sql) {
    sqlite3_stmt* statement = nullptr;
    if (sql.size() > static_cast<size_t>(std::numeric_limits<int>::max())) {
        error_ = SQLITE_TOOBIG;
        return;
    }
    error_ = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &statement, nullptr);
    statement_.reset(statement);
    if (error_ == SQLITE_OK && statement == nullptr) {
        // Only blanks or comments: nothing to run.
        error_ = SQLITE_MISUSE;
    }
}

SqliteStatement& SqliteStatement::Bind(int index, std::string_view bytes) {
    // error_ also holds SQLITE_ROW or SQLITE_DONE after a step, so a statement must be Reset
    // before it takes new values.
    if (ok() && error_ == SQLITE_OK) {
        // An empty view may have no data pointer; SQLite would take that for NULL.
        static const char kNothing = '\0';
        // SQLITE_TRANSIENT has SQLite copy the bytes, so the view need not outlive the call.
        error_ =
            sqlite3_bind_blob64(statement_.get(), index, bytes.empty() ? &kNothing : bytes.data(),
                                bytes.size(), SQLITE_TRANSIENT);
    }
    return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, std::int64_t value) {
    if (ok() && error_ == SQLITE_OK) {
        error_ = sqlite3_bind_int64(statement_.get(), index, value);
    }
    return *this;
}

void SqliteStatement::Reset() {
    if (ok()) {
        sqlite3_reset(statement_.get());
        error_ = SQLITE_OK;
    }
}

int SqliteStatement::Step() {
    if (!ok()) {
        return error_;
    }
    // An error kept from prepare, bind or an earlier step is answered again without stepping; ROW
    // and DONE let the step go on.
    if (error_ != SQLITE_OK && error_ != SQLITE_ROW && error_ != SQLITE_DONE) {
        return error_;
    }
    error_ = sqlite3_step(statement_.get());
    return error_;
}

int SqliteStatement::Run() {
    int result = Step();
    while (result == SQLITE_ROW) {
        result = Step();
    }
    return result;
}

std::string SqliteStatement::ColumnBytes(int column) const {
    // The blob pointer is taken before the size, the order SQLite asks for; a NULL column or an
    // empty blob gives a null pointer and so an empty string.
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement_.get(), column));
    const int size = sqlite3_column_bytes(statement_.get(), column);
    return bytes == nullptr ? std::string() : std::string(bytes, static_cast<size_t>(size));
}

std::int64_t SqliteStatement::ColumnInt(int column) const {
    return sqlite3_column_int64(statement_.get(), column);
}

bool SqliteStatement::ColumnIsNull(int column) const {
    return sqlite3_column_type(statement_.get(), column) == SQLITE_NULL;
}

SqliteTransaction::SqliteTransaction(sqlite3* db)
    : db_(db), began_(ExecuteSql(db, "BEGIN IMMEDIATE") == SQLITE_OK) {}

SqliteTransaction::~SqliteTransaction() {
    if (began_ && !done_) {
        ExecuteSql(db_, "ROLLBACK");
    }
}

bool SqliteTransaction::Commit() {
    if (!began_ || done_) {
        return false;
    }
    // done_ is set only by a successful COMMIT; after a failed one the destructor still rolls
    // back.
    done_ = ExecuteSql(db_, "COMMIT") == SQLITE_OK;
    return done_;
}

int ExecuteSql(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

std::optional<std::int64_t> QueryInteger(sqlite3* db, std::string_view sql) {
    SqliteStatement statement(db, sql);
    if (statement.Step() != SQLITE_ROW) {
        return std::nullopt;
    }
    return statement.ColumnInt(0);
}

}  // namespace moying
