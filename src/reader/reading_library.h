// What the reader keeps in the library and reads back from it: a book's chapter list, the place
// the person left it, and the chapters' cleaned texts. Each book is found by its index address.
// A null library (the run has none) keeps nothing and finds nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "library/library_store.h"
#include "text/text.h"

namespace moying {

class StoreWorker;

// Where a person left a book: the chapter by its link as written, and the character offset of
// the first line then in sight.
struct ReadingPlace {
    Text chapterLink;
    std::int64_t offset = 0;

    bool operator==(const ReadingPlace&) const = default;
};

// What the library knows of a book, enough to open it without its site.
struct StoredIndex {
    Text title;
    Text author;
    Text siteName;
    std::vector<StoredChapter> chapters;
};

// What the library keeps of a book to open it without its site: its list, and where the person
// left it, if they read in it.
struct ShelvedBook {
    StoredIndex index;
    std::optional<ReadingPlace> place;
};

// Called on the store thread when a write failed, with the library's reason (for the status bar).
using LibraryWriteFailed = std::function<void(const std::string& reason)>;

// Settings the reader keeps in the library.
inline constexpr const char* kTypeSizeSetting = "reader/type-size";
inline constexpr const char* kReaderGeometrySetting = "window/reader";

// Worker threads only (they wait for the library's answer).
std::optional<ShelvedBook> StoredBook(StoreWorker* library, const Text& indexAddress);
std::optional<Text> CachedChapter(StoreWorker* library, const Text& indexAddress, const Text& link);
// The cached texts of several chapters of a book at once, one per link (nothing for a chapter
// the cache lacks); nothing at all when the library cannot answer.
std::optional<std::vector<std::optional<Text>>> CachedChapters(StoreWorker* library,
                                                               const Text& indexAddress,
                                                               const std::vector<Text>& links);

// Any thread; the writes are posted and the caller goes on.

// Puts the book on the shelf (its author, once known, stays) and replaces its chapter list;
// counted gets the number of chapters the list before did not hold (0 for a first list).
void RememberIndex(StoreWorker* library, const StoredIndex& index, const Text& indexAddress,
                   std::function<void(int newChapters)> counted, LibraryWriteFailed failed);
// Stores a chapter's cleaned text, exactly as shown, under its book; nothing for a book that
// is not on the shelf.
void RememberChapter(StoreWorker* library, const Text& indexAddress, const Text& link,
                     const Text& text, LibraryWriteFailed failed);
// The same for several chapters of a book at once, in one write.
void RememberChapters(StoreWorker* library, const Text& indexAddress,
                      std::vector<ChapterText> chapters, LibraryWriteFailed failed);
// Stores a setting's value.
void RememberSetting(StoreWorker* library, std::string key, std::string value,
                     LibraryWriteFailed failed);
// Stores where the person is in the book, as read now.
void RememberPlace(StoreWorker* library, const Text& indexAddress, const ReadingPlace& place,
                   LibraryWriteFailed failed);

}  // namespace moying
