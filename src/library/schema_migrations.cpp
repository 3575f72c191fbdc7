#include "library/schema_migrations.h"

#include <cstdint>
#include <iterator>
#include <optional>
#include <string>

#include "library/sqlite_handles.h"

namespace moying {
namespace {

// Texts the program reads from sites are GBK bytes and are kept as blobs; times are seconds
// since the epoch.
constexpr const char* kVersion1 = R"sql(
CREATE TABLE books (
    id INTEGER PRIMARY KEY,
    site BLOB NOT NULL,
    index_address BLOB NOT NULL UNIQUE,
    title BLOB NOT NULL,
    author BLOB NOT NULL DEFAULT x'',
    chapter_count INTEGER NOT NULL DEFAULT 0,
    latest_chapter BLOB NOT NULL DEFAULT x'',
    last_chapter_link BLOB,
    last_offset INTEGER NOT NULL DEFAULT 0,
    last_read_at INTEGER
);
CREATE TABLE chapters (
    book_id INTEGER NOT NULL REFERENCES books(id) ON DELETE CASCADE,
    position INTEGER NOT NULL,
    link BLOB NOT NULL,
    name BLOB NOT NULL,
    PRIMARY KEY (book_id, position)
);
CREATE TABLE cached_chapters (
    book_id INTEGER NOT NULL REFERENCES books(id) ON DELETE CASCADE,
    link BLOB NOT NULL,
    text BLOB NOT NULL,
    stored_at INTEGER NOT NULL,
    PRIMARY KEY (book_id, link)
);
CREATE TABLE settings (
    key BLOB PRIMARY KEY,
    value BLOB NOT NULL
);
)sql";

// Step N sits at index N - 1; the assertion stops the build when the version is raised without a
// step added for it.
constexpr const char* kSteps[] = {kVersion1};
static_assert(std::size(kSteps) == kLibrarySchemaVersion);

}  // namespace

const char* MigrationStep(int version) {
    if (version < 1 || version > kLibrarySchemaVersion) {
        return nullptr;
    }
    return kSteps[version - 1];
}

int LibrarySchemaVersion(sqlite3* db) {
    const std::optional<std::int64_t> version = QueryInteger(db, "PRAGMA user_version");
    return version ? static_cast<int>(*version) : -1;
}

int MigrateLibrary(sqlite3* db, int target) {
    // Example: user_version 0 and target 1 runs step 1 once and leaves user_version at 1; an
    // unreadable version of -1 returns SQLITE_ERROR before any step.
    for (int version = LibrarySchemaVersion(db); version < target; ++version) {
        if (version < 0) {
            return SQLITE_ERROR;
        }
        // The pragma takes no bound parameter; the number is the program's own.
        const std::string setVersion = "PRAGMA user_version = " + std::to_string(version + 1);
        // IMMEDIATE takes the write lock at once, before any schema change is made.
        int result = ExecuteSql(db, "BEGIN IMMEDIATE");
        if (result == SQLITE_OK) {
            result = ExecuteSql(db, MigrationStep(version + 1));
        }
        if (result == SQLITE_OK) {
            result = ExecuteSql(db, setVersion.c_str());
        }
        if (result == SQLITE_OK) {
            result = ExecuteSql(db, "COMMIT");
        }
        if (result != SQLITE_OK) {
            ExecuteSql(db, "ROLLBACK");
            return result;
        }
    }
    return SQLITE_OK;
}

}  // namespace moying
