// The library on disk: one SQLite database of the user's own, holding the bookshelf, reading
// positions, the chapter cache and settings. No Qt; one LibraryStore is used by one thread at a
// time (the program's store worker).
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "library/sqlite_handles.h"

namespace moying {

// How opening the library went.
struct LibraryOpening {
    enum class Outcome {
        kOpened,        // an existing library, migrated to the current schema if it was older
        kCreated,       // there was none: a new, empty one
        kRecreated,     // the file was no database or a damaged one: moved aside, a new one made
        kNewerVersion,  // written by a newer program: left untouched, no library this run
        kFailed,        // could not be opened or made (error says why): no library this run
    };
    Outcome outcome = Outcome::kFailed;
    // For kRecreated: where the old file went (its name with ".damaged-<time>" added).
    std::filesystem::path movedAside;
    // For kFailed and kNewerVersion: what went wrong, in English, for the log.
    std::string error;
};

class LibraryStore {
public:
    // Opens the library file, making its folder (mode 0700) and file (0600) when missing and
    // taking both back to those modes when they exist: what a person reads is theirs alone.
    // nullptr for kNewerVersion and kFailed.
    static std::unique_ptr<LibraryStore> Open(const std::filesystem::path& file,
                                              LibraryOpening& opening);

    LibraryStore(const LibraryStore&) = delete;
    LibraryStore& operator=(const LibraryStore&) = delete;

    // The value stored under key, if any.
    std::optional<std::string> Setting(std::string_view key);
    // False when the write failed (a full disk, a file made read-only…); the old value stays.
    bool SetSetting(std::string_view key, std::string_view value);

    // The last SQLite error of this store, for the log.
    std::string LastError() const;

private:
    explicit LibraryStore(SqliteDatabase db) : db_(std::move(db)) {}

    SqliteDatabase db_;
};

}  // namespace moying
