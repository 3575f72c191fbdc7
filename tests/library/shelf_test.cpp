// The shelf and the chapter cache on a temporary library.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "library/library_store.h"
#include "library/temporary_folder.h"

namespace moying {
namespace {

// Each test opens a new library directly inside a temporary folder. The store is reset in
// TearDown, and since it is declared after root, it would in any case be destroyed before the
// folder.
class ShelfTest : public ::testing::Test {
protected:
    void SetUp() override {
        LibraryOpening opening;
        // A fatal failure here in SetUp stops gtest from running the test body.
        store = LibraryStore::Open(root.Path() / "library.sqlite3", opening);
        ASSERT_NE(store, nullptr) << opening.error;
    }
    void TearDown() override { store.reset(); }

    // Chapters are numbered from..to inclusive, each with the name "chapter N" and the link
    // "N.html". For example, Chapters(2, 3) gives {"chapter 2", "2.html"} and {"chapter 3",
    // "3.html"}.
    static std::vector<StoredChapter> Chapters(int from, int to) {
        std::vector<StoredChapter> chapters;
        for (int i = from; i <= to; ++i) {
            chapters.push_back({"chapter " + std::to_string(i), std::to_string(i) + ".html"});
        }
        return chapters;
    }

    test::TemporaryFolder root;
    std::unique_ptr<LibraryStore> store;
};

TEST_F(ShelfTest, ABookIsShelvedOncePerIndexAddressAndKeepsItsAuthor) {
    const std::optional<std::int64_t> id =
        store->AddBook("site 1", "http://a/1/", "Title", "Author");
    ASSERT_TRUE(id);
    // Opened again from a place that does not know the author: the one known stays.
    EXPECT_EQ(store->AddBook("site 2", "http://a/1/", "Title 2", ""), id);
    const std::optional<ShelfBook> book = store->FindBook("http://a/1/");
    ASSERT_TRUE(book);
    EXPECT_EQ(book->id, *id);
    EXPECT_EQ(book->site, "site 2");
    EXPECT_EQ(book->title, "Title 2");
    EXPECT_EQ(book->author, "Author");
    EXPECT_FALSE(book->lastChapterLink);
    // Only one book is shelved, and an address that was never added is not found.
    EXPECT_EQ(store->Shelf().size(), 1u);
    EXPECT_FALSE(store->FindBook("http://a/2/"));
}

TEST_F(ShelfTest, TheShelfListsTheMostRecentlyReadFirstAndUnreadBooksLast) {
    const std::int64_t a = *store->AddBook("s", "a", "A", "");
    ASSERT_TRUE(store->AddBook("s", "b", "B", ""));
    const std::int64_t c = *store->AddBook("s", "c", "C", "");
    const std::int64_t d = *store->AddBook("s", "d", "D", "");
    ASSERT_TRUE(store->SavePosition(a, "1.html", 0, 100));
    ASSERT_TRUE(store->SavePosition(c, "7.html", 345, 300));
    std::vector<std::string> titles;
    for (const ShelfBook& book : store->Shelf()) {
        titles.push_back(book.title);
    }
    // C was read at 300 and A at 100, so C comes first. B and D were never read and follow, with D
    // (added after B) placed first.
    EXPECT_EQ(titles, (std::vector<std::string>{"C", "A", "D", "B"}));
    const ShelfBook read = *store->FindBook("c");
    EXPECT_EQ(read.lastChapterLink, "7.html");
    EXPECT_EQ(read.lastOffset, 345);
    EXPECT_EQ(read.lastReadAt, 300);
    EXPECT_FALSE(store->SavePosition(d + 100, "1.html", 0, 1));  // no such book
}

TEST_F(ShelfTest, ShelfRowsNameTheChapterLastReadWhenTheListHoldsIt) {
    const std::int64_t a = *store->AddBook("s", "a", "A", "");
    const std::int64_t b = *store->AddBook("s", "b", "B", "");
    ASSERT_TRUE(store->AddBook("s", "c", "C", ""));
    // A's list holds chapters 1 to 5 and A was left at 4.html. B's list holds only chapters 2 and
    // 3. C has neither a list nor a position.
    ASSERT_TRUE(store->SaveChapterList(a, Chapters(1, 5)));
    ASSERT_TRUE(store->SaveChapterList(b, Chapters(2, 3)));
    ASSERT_TRUE(store->SavePosition(a, "4.html", 10, 200));
    // Left at a chapter that its list no longer holds.
    ASSERT_TRUE(store->SavePosition(b, "1.html", 0, 100));
    ASSERT_TRUE(store->StoreChapterText(a, "4.html", "text", 200));

    const std::optional<std::vector<ShelfRow>> rows = store->ShelfRows();
    ASSERT_TRUE(rows);
    const std::vector<ShelfBook> shelf = store->Shelf();
    ASSERT_EQ(rows->size(), shelf.size());
    // By last read time the shelf runs A, B, C. Only A's position is named in its list, so B and
    // the unread C get empty names.
    const std::vector<std::string> names = {"chapter 4", "", ""};
    for (size_t i = 0; i < shelf.size(); ++i) {
        EXPECT_EQ((*rows)[i].book.title, shelf[i].title) << i;
        EXPECT_EQ((*rows)[i].lastChapterName, names[i]) << i;
    }
    // A's row also carries its counts: one cached chapter text out of five listed chapters.
    EXPECT_EQ((*rows)[0].book.cachedChapters, 1);
    EXPECT_EQ((*rows)[0].book.chapterCount, 5);

    // A library that cannot be read answers nothing rather than an empty shelf.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open((root.Path() / "library.sqlite3").c_str(), &raw), SQLITE_OK);
    const SqliteDatabase other(raw);
    // The store stays open while a second connection renames its chapters table. ShelfRows must
    // then return nullopt rather than an empty list.
    ASSERT_EQ(ExecuteSql(other.get(), "ALTER TABLE chapters RENAME TO gone"), SQLITE_OK);
    EXPECT_FALSE(store->ShelfRows());
}

TEST_F(ShelfTest, AChapterListIsReplacedWholeAndNewChaptersAreCounted) {
    const std::int64_t id = *store->AddBook("s", "a", "A", "");
    // The first list of a book brings nothing "new".
    EXPECT_EQ(store->SaveChapterList(id, Chapters(1, 3)), 0);
    EXPECT_EQ(store->ChapterList(id), Chapters(1, 3));
    // The count covers chapters the old list lacked. Going from 1–3 to 1–5 adds 4 and 5, giving 2.
    // Going to 2–5 only drops chapter 1, giving 0.
    EXPECT_EQ(store->SaveChapterList(id, Chapters(1, 5)), 2);
    EXPECT_EQ(store->SaveChapterList(id, Chapters(2, 5)), 0);
    const ShelfBook book = *store->FindBook("a");
    EXPECT_EQ(book.chapterCount, 4);
    EXPECT_EQ(book.latestChapter, "chapter 5");
    // The stored list is the last one saved, in full. Chapter 1 is gone, so the count is 4 and the
    // latest chapter is the list's last one.
    EXPECT_EQ(store->ChapterList(id), Chapters(2, 5));
    // A list for a book that is not on the shelf changes nothing.
    EXPECT_FALSE(store->SaveChapterList(id + 1, Chapters(1, 2)));
    // An id that is not shelved gets no list and finds none.
    EXPECT_TRUE(store->ChapterList(id + 1).empty());
}

TEST_F(ShelfTest, CachedChaptersAreKeptByBookAndLinkAndGoWithTheirBook) {
    const std::int64_t a = *store->AddBook("s", "a", "A", "");
    const std::int64_t b = *store->AddBook("s", "b", "B", "");
    // The string is built with an explicit length, so its embedded NUL, its CR LF and its bytes
    // above 0x7f must all come back unchanged.
    const std::string text("\r\n\xa1\xa1\xa1\xa1text\0more", 14);
    ASSERT_TRUE(store->StoreChapterText(a, "1.html", text, 10));
    ASSERT_TRUE(store->StoreChapterText(a, "2.html", "second", 10));
    ASSERT_TRUE(store->StoreChapterText(b, "1.html", "other book", 10));
    // Storing the same book and link again replaces the text. So A counts 2 cached chapters, not
    // 3.
    ASSERT_TRUE(store->StoreChapterText(a, "2.html", "second, fetched again", 20));
    EXPECT_EQ(store->CachedChapterText(a, "1.html"), text);
    EXPECT_EQ(store->CachedChapterText(a, "2.html"), "second, fetched again");
    EXPECT_EQ(store->CachedChapterText(a, "3.html"), std::nullopt);
    EXPECT_EQ(store->FindBook("a")->cachedChapters, 2);
    ASSERT_TRUE(store->SaveChapterList(a, Chapters(1, 2)));

    // Removing A takes its cached texts and chapter list with it. B's text under the same link
    // stays, and storing text for the removed id fails.
    ASSERT_TRUE(store->RemoveBook(a));
    EXPECT_FALSE(store->FindBook("a"));
    EXPECT_EQ(store->CachedChapterText(a, "1.html"), std::nullopt);
    EXPECT_TRUE(store->ChapterList(a).empty());
    EXPECT_EQ(store->CachedChapterText(b, "1.html"), "other book");
    EXPECT_FALSE(store->StoreChapterText(a, "1.html", "after removal", 30));

    // Many at once are stored whole or not at all.
    ASSERT_TRUE(store->StoreChapterTexts(b, {{"2.html", "two"}, {"3.html", "three"}}, 40));
    EXPECT_EQ(store->CachedChapterText(b, "3.html"), "three");
    // A batch stored for the removed book fails. B's count of 3 is its 1.html plus the two
    // chapters from the batch.
    EXPECT_FALSE(store->StoreChapterTexts(a, {{"4.html", "four"}, {"5.html", "five"}}, 40));
    EXPECT_EQ(store->FindBook("b")->cachedChapters, 3);
}

}  // namespace
}  // namespace moying
