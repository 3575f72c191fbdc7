/*
 * Reads and writes a book's shelf entry, its cached chapter texts, its reading place and single
 * settings through a StoreWorker, always keyed by the book's index address. Reads go through Ask,
 * which blocks the caller until the store thread answers, so those lambdas capture by reference.
 * Writes go through Post and return at once, so their lambdas capture copies of everything they
 * use. Each write that the store refuses reports the store's last error through the caller's
 * failed callback, on the store thread.
 */
#include "reader/reading_library.h"

#include <chrono>

#include "library/store_worker.h"

namespace moying {
namespace {

// Seconds since the system clock's epoch, read on the store thread when the write runs, not when
// it was posted.
std::int64_t Now() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Reads LastError right after the refused call, before any other store call can replace it; an
// empty callback is allowed and then nothing is reported.
void Fail(LibraryStore& store, const LibraryWriteFailed& failed) {
    if (failed) {
        failed(store.LastError());
    }
}

}  // namespace

std::optional<ShelvedBook> StoredBook(StoreWorker* library, const Text& indexAddress) {
    if (library == nullptr) {
        return std::nullopt;
    }
    // Ask's own answer is empty when the library cannot answer, so the result is an optional
    // wrapped in another.
    auto answer = library->Ask([&](LibraryStore& store) -> std::optional<ShelvedBook> {
        const std::optional<ShelfBook> book = store.FindBook(indexAddress);
        if (!book) {
            return std::nullopt;
        }
        ShelvedBook shelved{{book->title, book->author, book->site, store.ChapterList(book->id)},
                            std::nullopt};
        // A book with no saved chapters is answered as nothing, the same as an unknown book, even
        // when a reading place is stored for it.
        if (shelved.index.chapters.empty()) {
            return std::nullopt;
        }
        if (book->lastChapterLink) {
            shelved.place = ReadingPlace{*book->lastChapterLink, book->lastOffset};
        }
        return shelved;
    });
    // Flattens the two layers: both "library could not answer" and "no such book" come back as
    // nothing.
    return answer ? *answer : std::nullopt;
}

std::optional<Text> CachedChapter(StoreWorker* library, const Text& indexAddress,
                                  const Text& link) {
    if (library == nullptr) {
        return std::nullopt;
    }
    auto answer = library->Ask([&](LibraryStore& store) -> std::optional<Text> {
        const std::optional<std::int64_t> book = store.BookId(indexAddress);
        // An unknown book and an uncached chapter both give nothing.
        return book ? store.CachedChapterText(*book, link) : std::nullopt;
    });
    return answer ? *answer : std::nullopt;
}

std::optional<std::vector<std::optional<Text>>> CachedChapters(StoreWorker* library,
                                                               const Text& indexAddress,
                                                               const std::vector<Text>& links) {
    if (library == nullptr) {
        return std::nullopt;
    }
    return library->Ask([&](LibraryStore& store) {
        std::vector<std::optional<Text>> texts(links.size());
        const std::optional<std::int64_t> book = store.BookId(indexAddress);
        // With an unknown book the loop never runs, so three links give three empty entries rather
        // than nothing at all.
        for (size_t i = 0; book && i < links.size(); ++i) {
            texts[i] = store.CachedChapterText(*book, links[i]);
        }
        return texts;
    });
}

void RememberIndex(StoreWorker* library, const StoredIndex& index, const Text& indexAddress,
                   std::function<void(int newChapters)> counted, LibraryWriteFailed failed) {
    if (library == nullptr) {
        return;
    }
    // Copies the index and the address because the caller goes on before the write runs.
    library->Post([index, indexAddress, counted = std::move(counted),
                   failed = std::move(failed)](LibraryStore& store) {
        const std::optional<std::int64_t> book =
            store.AddBook(index.siteName, indexAddress, index.title, index.author);
        // When AddBook fails, the chapter list is not tried, and either failure ends in one Fail.
        const std::optional<int> added =
            book ? store.SaveChapterList(*book, index.chapters) : std::nullopt;
        if (!added) {
            Fail(store, failed);
        } else if (counted) {
            // counted may be empty and is then skipped; it runs on the store thread.
            counted(*added);
        }
    });
}

void RememberChapter(StoreWorker* library, const Text& indexAddress, const Text& link,
                     const Text& text, LibraryWriteFailed failed) {
    if (library == nullptr) {
        return;
    }
    library->Post([indexAddress, link, text, failed = std::move(failed)](LibraryStore& store) {
        const std::optional<std::int64_t> book = store.BookId(indexAddress);
        // A book that is not on the shelf is skipped silently; only a refused write calls failed.
        if (book && !store.StoreChapterText(*book, link, text, Now())) {
            Fail(store, failed);
        }
    });
}

void RememberChapters(StoreWorker* library, const Text& indexAddress,
                      std::vector<ChapterText> chapters, LibraryWriteFailed failed) {
    // An empty batch posts nothing at all.
    if (library == nullptr || chapters.empty()) {
        return;
    }
    library->Post([indexAddress, chapters = std::move(chapters),
                   failed = std::move(failed)](LibraryStore& store) {
        const std::optional<std::int64_t> book = store.BookId(indexAddress);
        if (book && !store.StoreChapterTexts(*book, chapters, Now())) {
            Fail(store, failed);
        }
    });
}

void RememberSetting(StoreWorker* library, std::string key, std::string value,
                     LibraryWriteFailed failed) {
    if (library == nullptr) {
        return;
    }
    library->Post([key = std::move(key), value = std::move(value),
                   failed = std::move(failed)](LibraryStore& store) {
        if (!store.SetSetting(key, value)) {
            Fail(store, failed);
        }
    });
}

void RememberPlace(StoreWorker* library, const Text& indexAddress, const ReadingPlace& place,
                   LibraryWriteFailed failed) {
    if (library == nullptr) {
        return;
    }
    library->Post([indexAddress, place, failed = std::move(failed)](LibraryStore& store) {
        const std::optional<std::int64_t> book = store.BookId(indexAddress);
        if (book && !store.SavePosition(*book, place.chapterLink, place.offset, Now())) {
            Fail(store, failed);
        }
    });
}

}  // namespace moying
