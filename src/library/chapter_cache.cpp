// The chapter cache part of the library: chapters' cleaned texts under their book and link.
#include "library/library_store.h"

namespace moying {

bool LibraryStore::StoreChapterText(std::int64_t book, std::string_view link, std::string_view text,
                                    std::int64_t storedAt) {
    SqliteStatement& write =
        Kept(storeChapter_,
             "INSERT INTO cached_chapters (book_id, link, text, stored_at) "
             "VALUES (?1, ?2, ?3, ?4) ON CONFLICT (book_id, link) DO UPDATE SET "
             "text = excluded.text, stored_at = excluded.stored_at");
    write.Bind(1, book).Bind(2, link).Bind(3, text).Bind(4, storedAt);
    // Run to its end, the write holds no lock; LastError still tells of a failure.
    return write.Run() == SQLITE_DONE;
}

bool LibraryStore::StoreChapterTexts(std::int64_t book, const std::vector<ChapterText>& chapters,
                                     std::int64_t storedAt) {
    // One commit for many chapters: a book packed stores thousands.
    SqliteTransaction transaction(db_.get());
    if (!transaction.began()) {
        return false;
    }
    for (const ChapterText& chapter : chapters) {
        if (!StoreChapterText(book, chapter.link, chapter.text, storedAt)) {
            return false;
        }
    }
    return transaction.Commit();
}

std::optional<std::string> LibraryStore::CachedChapterText(std::int64_t book,
                                                           std::string_view link) {
    SqliteStatement query(db_.get(),
                          "SELECT text FROM cached_chapters WHERE book_id = ?1 AND link = ?2");
    query.Bind(1, book).Bind(2, link);
    if (query.Step() != SQLITE_ROW) {
        return std::nullopt;
    }
    return query.ColumnBytes(0);
}

std::optional<std::vector<std::string>> LibraryStore::CachedLinks(std::int64_t book) {
    SqliteStatement query(db_.get(), "SELECT link FROM cached_chapters WHERE book_id = ?1");
    query.Bind(1, book);
    std::vector<std::string> links;
    int step = SQLITE_ROW;
    while ((step = query.Step()) == SQLITE_ROW) {
        links.push_back(query.ColumnBytes(0));
    }
    return step == SQLITE_DONE ? std::optional(std::move(links)) : std::nullopt;
}

}  // namespace moying
