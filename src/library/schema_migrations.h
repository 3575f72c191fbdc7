// The library's schema as numbered steps: step N takes a database of version N - 1 to
// version N. A released step never changes; a new version adds a step.
#pragma once

#include <sqlite3.h>

namespace moying {

inline constexpr int kLibrarySchemaVersion = 1;

// The SQL of the step that makes version from version - 1; nullptr outside
// 1..kLibrarySchemaVersion.
const char* MigrationStep(int version);

// The database's schema version (SQLite's user_version), or -1 when it cannot be read.
int LibrarySchemaVersion(sqlite3* db);

// Runs the steps from the database's version up to target, each in its own transaction
// together with the new version number, so that a step is either done whole or not at all.
// SQLITE_OK, or the error of the step that failed (the database then stays at the version
// before it). A database already past target is left alone (SQLITE_OK).
int MigrateLibrary(sqlite3* db, int target = kLibrarySchemaVersion);

}  // namespace moying
