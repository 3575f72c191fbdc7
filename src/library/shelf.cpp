// The bookshelf part of the library: books, their chapter lists and where they were left.
#include <set>

#include "library/library_store.h"

namespace moying {
namespace {

// The eleven columns ReadShelfBook reads by index, the last a count of the book's cached chapters;
// it ends with a space and no clause, so a WHERE or ORDER BY can follow, or it can serve as a
// subquery as in ShelfRows.
constexpr const char* kShelfColumns =
    "SELECT id, site, index_address, title, author, chapter_count, latest_chapter, "
    "last_chapter_link, last_offset, last_read_at, "
    "(SELECT count(*) FROM cached_chapters c WHERE c.book_id = books.id) FROM books ";

// Most recently read first; books never read after them, newest first.
constexpr const char* kShelfOrder = "ORDER BY last_read_at IS NULL, last_read_at DESC, id DESC";

// Reads the current row of a query built on kShelfColumns, in that column order; link and read
// time stay empty when their columns are NULL, so a never-read book has neither.
ShelfBook ReadShelfBook(const SqliteStatement& row) {
    ShelfBook book;
    book.id = row.ColumnInt(0);
    book.site = row.ColumnBytes(1);
    book.indexAddress = row.ColumnBytes(2);
    book.title = row.ColumnBytes(3);
    book.author = row.ColumnBytes(4);
    book.chapterCount = static_cast<int>(row.ColumnInt(5));
    book.latestChapter = row.ColumnBytes(6);
    if (!row.ColumnIsNull(7)) {
        book.lastChapterLink = row.ColumnBytes(7);
    }
    book.lastOffset = row.ColumnInt(8);
    if (!row.ColumnIsNull(9)) {
        book.lastReadAt = row.ColumnInt(9);
    }
    book.cachedChapters = static_cast<int>(row.ColumnInt(10));
    return book;
}

}  // namespace

// Inserts by index address, or on a conflict updates the existing row; an empty author keeps the
// stored one, so a later add that knows no author does not erase it. RETURNING gives the id in
// both cases.
std::optional<std::int64_t> LibraryStore::AddBook(std::string_view site,
                                                  std::string_view indexAddress,
                                                  std::string_view title, std::string_view author) {
    SqliteStatement upsert(db_.get(),
                           "INSERT INTO books (site, index_address, title, author) "
                           "VALUES (?1, ?2, ?3, ?4) ON CONFLICT (index_address) DO UPDATE SET "
                           "site = excluded.site, title = excluded.title, "
                           "author = CASE WHEN excluded.author = x'' THEN author "
                           "ELSE excluded.author END "
                           "RETURNING id");
    upsert.Bind(1, site).Bind(2, indexAddress).Bind(3, title).Bind(4, author);
    if (upsert.Step() != SQLITE_ROW) {
        return std::nullopt;
    }
    // The id is taken off the returned row, then the statement is stepped on to SQLITE_DONE; the
    // id is answered only when that ends without an error.
    const std::int64_t id = upsert.ColumnInt(0);
    return upsert.Run() == SQLITE_DONE ? std::optional(id) : std::nullopt;
}

std::optional<ShelfBook> LibraryStore::FindBook(std::string_view indexAddress) {
    SqliteStatement query(db_.get(), std::string(kShelfColumns) + "WHERE index_address = ?1");
    query.Bind(1, indexAddress);
    if (query.Step() != SQLITE_ROW) {
        return std::nullopt;
    }
    return ReadShelfBook(query);
}

// Runs for every chapter stored, so it uses the statement Kept prepares once and resets on later
// calls.
std::optional<std::int64_t> LibraryStore::BookId(std::string_view indexAddress) {
    SqliteStatement& query = Kept(bookId_, "SELECT id FROM books WHERE index_address = ?1");
    query.Bind(1, indexAddress);
    const std::optional<std::int64_t> id =
        query.Step() == SQLITE_ROW ? std::optional(query.ColumnInt(0)) : std::nullopt;
    // A statement left on a row would hold its read open, keeping the log from being
    // checkpointed.
    query.Reset();
    return id;
}

std::vector<ShelfBook> LibraryStore::Shelf() {
    SqliteStatement query(db_.get(), std::string(kShelfColumns) + kShelfOrder);
    std::vector<ShelfBook> books;
    while (query.Step() == SQLITE_ROW) {
        books.push_back(ReadShelfBook(query));
    }
    return books;
}

std::optional<std::vector<ShelfRow>> LibraryStore::ShelfRows() {
    // The chapter last read is named by its link; a list saved since may no longer hold it.
    SqliteStatement query(db_.get(),
                          "SELECT shelf.*, (SELECT name FROM chapters ch WHERE ch.book_id = "
                          "shelf.id AND ch.link = shelf.last_chapter_link ORDER BY ch.position "
                          "LIMIT 1) FROM (" +
                              std::string(kShelfColumns) + ") AS shelf " + kShelfOrder);
    std::vector<ShelfRow> rows;
    // Unlike Shelf, a step ending in an error answers nothing rather than the rows read before it.
    int step = query.Step();
    for (; step == SQLITE_ROW; step = query.Step()) {
        ShelfRow& row = rows.emplace_back();
        row.book = ReadShelfBook(query);
        // Column 11 is the name the subquery finds for the last link, the first by position when
        // the list holds that link more than once; NULL, for a never-read book or a link the list
        // no longer holds, reads as an empty string.
        row.lastChapterName = query.ColumnBytes(11);
    }
    if (step != SQLITE_DONE) {
        return std::nullopt;
    }
    return rows;
}

bool LibraryStore::RemoveBook(std::int64_t book) {
    SqliteStatement remove(db_.get(), "DELETE FROM books WHERE id = ?1");
    remove.Bind(1, book);
    return remove.Run() == SQLITE_DONE;
}

std::optional<int> LibraryStore::SaveChapterList(std::int64_t book,
                                                 const std::vector<StoredChapter>& chapters) {
    SqliteTransaction transaction(db_.get());
    if (!transaction.began()) {
        return std::nullopt;
    }
    // Links of the list being replaced, read inside the same transaction so the count of new
    // chapters matches what is replaced.
    std::set<std::string> known;
    {
        SqliteStatement before(db_.get(), "SELECT link FROM chapters WHERE book_id = ?1");
        before.Bind(1, book);
        while (before.Step() == SQLITE_ROW) {
            known.insert(before.ColumnBytes(0));
        }
    }
    // The list is replaced whole: old rows are deleted and the new ones inserted at positions 0,
    // 1, 2… in the vector's order.
    SqliteStatement clear(db_.get(), "DELETE FROM chapters WHERE book_id = ?1");
    if (clear.Bind(1, book).Run() != SQLITE_DONE) {
        return std::nullopt;
    }
    SqliteStatement insert(db_.get(),
                           "INSERT INTO chapters (book_id, position, link, name) "
                           "VALUES (?1, ?2, ?3, ?4)");
    int added = 0;
    for (size_t i = 0; i < chapters.size(); ++i) {
        // One statement, reset for every row: a long list is not prepared anew per chapter.
        insert.Reset();
        insert.Bind(1, book)
            .Bind(2, static_cast<std::int64_t>(i))
            .Bind(3, chapters[i].link)
            .Bind(4, chapters[i].name);
        if (insert.Run() != SQLITE_DONE) {
            return std::nullopt;
        }
        // Example: a stored list with links a and b, saved again as a, b, c, d, counts c and d: 2.
        // A new link repeated in the list counts once per entry.
        added += known.count(chapters[i].link) == 0 ? 1 : 0;
    }
    SqliteStatement summary(db_.get(),
                            "UPDATE books SET chapter_count = ?2, latest_chapter = ?3 "
                            "WHERE id = ?1");
    summary.Bind(1, book)
        .Bind(2, static_cast<std::int64_t>(chapters.size()))
        .Bind(3, chapters.empty() ? std::string_view() : std::string_view(chapters.back().name));
    // No changed row means no book with that id; returning then leaves the transaction
    // uncommitted, and its destructor rolls back the chapter rows written.
    if (summary.Run() != SQLITE_DONE || sqlite3_changes(db_.get()) != 1 || !transaction.Commit()) {
        return std::nullopt;
    }
    // A first list answers 0, not its whole length.
    return known.empty() ? 0 : added;
}

std::vector<StoredChapter> LibraryStore::ChapterList(std::int64_t book) {
    SqliteStatement query(db_.get(),
                          "SELECT name, link FROM chapters WHERE book_id = ?1 ORDER BY position");
    query.Bind(1, book);
    std::vector<StoredChapter> chapters;
    while (query.Step() == SQLITE_ROW) {
        chapters.push_back({query.ColumnBytes(0), query.ColumnBytes(1)});
    }
    return chapters;
}

bool LibraryStore::SavePosition(std::int64_t book, std::string_view chapterLink,
                                std::int64_t offset, std::int64_t readAt) {
    SqliteStatement update(db_.get(),
                           "UPDATE books SET last_chapter_link = ?2, last_offset = ?3, "
                           "last_read_at = ?4 WHERE id = ?1");
    update.Bind(1, book).Bind(2, chapterLink).Bind(3, offset).Bind(4, readAt);
    // A book id with no row changes nothing and answers false.
    return update.Run() == SQLITE_DONE && sqlite3_changes(db_.get()) == 1;
}

}  // namespace moying
