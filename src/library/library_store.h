// The library on disk: one SQLite database of the user's own, holding the bookshelf, reading
// positions, the chapter cache and settings. No Qt; one LibraryStore is used by one thread at a
// time (the program's store worker).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// A book on the shelf. Texts are as the site gave them (GBK); times are seconds since the epoch.
struct ShelfBook {
    std::int64_t id = 0;
    std::string site;          // the name of the site it came from ("资源站1")
    std::string indexAddress;  // its chapter-index page: one shelf entry per address
    std::string title;
    std::string author;
    int chapterCount = 0;
    std::string latestChapter;  // the name of the last chapter of its list
    // Where the reader left it: the chapter by its link as written, and the character offset of
    // the first line then in sight. No link: never read.
    std::optional<std::string> lastChapterLink;
    std::int64_t lastOffset = 0;
    std::optional<std::int64_t> lastReadAt;
    int cachedChapters = 0;
};

// A book as the shelf lists it, with the name of the chapter it was left at: empty when it was
// never read or its stored chapter list does not hold that chapter.
struct ShelfRow {
    ShelfBook book;
    std::string lastChapterName;
};

// One entry of a book's chapter list, in the list's order.
struct StoredChapter {
    std::string name;
    std::string link;  // as written in the index page

    bool operator==(const StoredChapter&) const = default;
};

// A chapter's cleaned text under its link, as the chapter cache keeps it.
struct ChapterText {
    std::string link;
    std::string text;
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

    // The shelf. Every write answers false (or nothing) when it failed, changing nothing.

    // Puts the book of indexAddress on the shelf, or updates its site, title and author; its
    // id.
    std::optional<std::int64_t> AddBook(std::string_view site, std::string_view indexAddress,
                                        std::string_view title, std::string_view author);
    std::optional<ShelfBook> FindBook(std::string_view indexAddress);
    // The id alone, without the counts FindBook gathers.
    std::optional<std::int64_t> BookId(std::string_view indexAddress);
    // Most recently read first; books never read after them, newest first.
    std::vector<ShelfBook> Shelf();
    // The shelf in the same order, each book with the name of its last chapter read; nothing
    // when the library could not be read.
    std::optional<std::vector<ShelfRow>> ShelfRows();
    // Takes the book off the shelf with its chapter list and cached chapters.
    bool RemoveBook(std::int64_t book);

    // Replaces the book's chapter list as a whole. How many chapters it holds whose link the
    // list before did not: 0 for a book whose list is stored for the first time.
    std::optional<int> SaveChapterList(std::int64_t book,
                                       const std::vector<StoredChapter>& chapters);
    std::vector<StoredChapter> ChapterList(std::int64_t book);

    bool SavePosition(std::int64_t book, std::string_view chapterLink, std::int64_t offset,
                      std::int64_t readAt);

    // The chapter cache: a chapter's cleaned text, exactly as shown, under its book and link.
    bool StoreChapterText(std::int64_t book, std::string_view link, std::string_view text,
                          std::int64_t storedAt);
    std::optional<std::string> CachedChapterText(std::int64_t book, std::string_view link);
    // The links of the book's cached chapters; nothing when they cannot be read.
    std::optional<std::vector<std::string>> CachedLinks(std::int64_t book);
    // Several chapters of a book in one transaction: all of them stored, or none.
    bool StoreChapterTexts(std::int64_t book, const std::vector<ChapterText>& chapters,
                           std::int64_t storedAt);

    // The last SQLite error of this store, for the log.
    std::string LastError() const;

private:
    explicit LibraryStore(SqliteDatabase db) : db_(std::move(db)) {}

    // The statement in slot, prepared from sql the first time and reset ready for new values
    // after that.
    SqliteStatement& Kept(std::unique_ptr<SqliteStatement>& slot, const char* sql);

    SqliteDatabase db_;
    // Statements run for every chapter stored, kept prepared: packing a book stores thousands,
    // and preparing costs as much as the write. Declared after db_, they are finalized first.
    std::unique_ptr<SqliteStatement> bookId_;
    std::unique_ptr<SqliteStatement> storeChapter_;
};

}  // namespace moying
