// The bookshelf in the search window, on a temporary library.
#include "app/bookshelf.h"

#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QMenu>
#include <QStatusBar>
#include <chrono>
#include <ctime>
#include <thread>

#include "app/remembered_look.h"
#include "app/search_window_fixture.h"
#include "library/store_worker.h"
#include "library/temporary_folder.h"
#include "reader/chapter_text.h"
#include "reader/pack_format.h"
#include "reader/reader_window.h"
#include "reader/reading_theme.h"

namespace moying::test {
namespace {

// kReadLater is the later of the two, so a book read at it sorts before one read at kReadFirst.
constexpr std::int64_t kReadFirst = 1700000000;  // 2023-11-14, in every time zone's own hours
constexpr std::int64_t kReadLater = 1710000000;  // 2024-03-09

// The local date and time of seconds since the epoch, "yyyy-MM-dd hh:mm".
std::string LocalTime(std::int64_t seconds) {
    // localtime_r uses the machine's own zone, the one the shelf's last-read cell must match; the
    // 16 characters of "yyyy-MM-dd hh:mm" and the terminator fit the 32-byte buffer.
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&time, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}

// Gives each test its own library file in a temporary folder. SetUp opens the store directly and
// does not call the base fixture's SetUp, so books can be seeded before any window exists;
// OpenWithLibrary, or the test itself, then makes the window.
class BookshelfTest : public SearchWindowTest {
protected:
    void SetUp() override {
        ReleaseGlobals();
        QFile::remove(SearchStateFile());
        LibraryOpening opening;
        store = LibraryStore::Open(LibraryFile(), opening);
        // opening.error carries the reason when the store cannot open, printed with the failure.
        ASSERT_NE(store, nullptr) << opening.error;
    }

    void TearDown() override {
        // library is reset last: the window was made with the raw pointer library.get().
        SearchWindowTest::TearDown();
        library.reset();
    }

    std::filesystem::path LibraryFile() const { return folder.Path() / "library.sqlite3"; }

    // Shelves a book of the test site as the reader would have left it.
    std::int64_t Shelve(const char* title, const char* author, const std::string& path,
                        const char* siteName = "资源站1") {
        // The stored address is the full address on the test site; the site, title and author
        // names are stored as GBK bytes.
        const std::optional<std::int64_t> id =
            store->AddBook(Gbk(siteName), site.Base() + path, Gbk(title), Gbk(author));
        EXPECT_TRUE(id);
        // value_or(0) lets a failed add return after the EXPECT has recorded it.
        return id.value_or(0);
    }

    // Hands the library seeded so far to a store worker and opens the window on it, as a start of
    // the program does.
    void OpenWithLibrary() {
        // After the move store is null; from here the library is reached only through the worker,
        // by Ask or Post.
        library = std::make_unique<StoreWorker>(std::move(store));
        window = std::make_unique<SearchWindow>(site.Addresses(), library.get());
        window->show();
        Reactivate();
    }

    // Asks the library from a thread of its own, as workers do.
    template <typename Query>
    auto Ask(Query query) {
        // The answer's type is whatever the worker's Ask returns for this query; the thread is
        // joined at once, so answer is read only after it ends.
        decltype(library->Ask(query)) answer;
        std::thread asker([&] { answer = library->Ask(std::move(query)); });
        asker.join();
        return answer;
    }

    QPushButton* ShelfButton() const {
        return FindControl<QPushButton>(*window, QStringLiteral("按钮2"));
    }

    std::vector<std::string> ColumnTitles() const {
        std::vector<std::string> titles;
        for (int i = 0; i < Results()->ColumnCount(); ++i) {
            titles.push_back(Utf8(Results()->ColumnTitle(i)));
        }
        return titles;
    }

    void DoubleClickRow(int row) {
        const QPoint at = Results()->visualRect(Results()->model()->index(row, 0)).center();
        QTest::mouseClick(Results()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(Results()->viewport(), Qt::LeftButton, {}, at);
    }

    QMessageBox* WaitForBox() const {
        // nullptr when no single box appears within WaitUntil's wait; callers assert on it before
        // use.
        return WaitUntil([] { return OpenMessageBoxes().size() == 1; }) ? OpenMessageBoxes().front()
                                                                        : nullptr;
    }

    void SearchThreeBooks() {
        site.SetSearchPage(Gbk("斗破"), Fixture("search_three_rows.html"));
        Keyword()->setText(QStringLiteral("斗破"));
        SearchButton()->click();
        Settle();
        ASSERT_EQ(Results()->RowCount(), 3);
    }

    // The six shelf columns, in place of the search list's nine.
    const std::vector<std::string> kShelfColumns = {"书名",     "作者",   "读到",
                                                    "最新章节", "已缓存", "上次阅读"};

    TemporaryFolder folder;
    std::unique_ptr<LibraryStore> store;
    std::unique_ptr<StoreWorker> library;
};

TEST_F(BookshelfTest, AtStartTheShelfShowsMostRecentlyReadFirstWithItsCells) {
    const std::int64_t first = Shelve("斗破之无上之境", "一叶知秋", "/book/2/");
    const std::int64_t second = Shelve("斗破苍穹", "天蚕土豆", "/book/1/");
    Shelve("斗破乾坤", "", "/book/3/");
    // This book gets three chapters, is left at the second, and has the first two cached: its row
    // must show the second and third chapter names and "2/3".
    ASSERT_TRUE(store->SaveChapterList(
        second, {{Gbk("第一章"), "1.html"}, {Gbk("第二章"), "2.html"}, {Gbk("第三章"), "3.html"}}));
    ASSERT_TRUE(store->SavePosition(second, "2.html", 40, kReadLater));
    ASSERT_TRUE(store->StoreChapterText(second, "1.html", "one", kReadLater));
    ASSERT_TRUE(store->StoreChapterText(second, "2.html", "two", kReadLater));
    // Left at a chapter of a list that was never stored.
    ASSERT_TRUE(store->SavePosition(first, "9.html", 0, kReadFirst));
    OpenWithLibrary();

    // The shelf rows arrive later than the window, so they are waited for.
    ASSERT_TRUE(WaitUntil([&] { return Results()->RowCount() == 3; }));
    EXPECT_TRUE(window->IsShowingShelf());
    EXPECT_EQ(ColumnTitles(), kShelfColumns);
    // Order follows the last reading time, newest first, and the never-read book comes last with
    // an empty time; the second book's position names a chapter it has no list for, so its chapter
    // cells stay empty and its cached count is "0".
    EXPECT_EQ(ResultRow(0), (std::vector<std::string>{"斗破苍穹", "天蚕土豆", "第二章", "第三章",
                                                      "2/3", LocalTime(kReadLater)}));
    EXPECT_EQ(ResultRow(1), (std::vector<std::string>{"斗破之无上之境", "一叶知秋", "", "", "0",
                                                      LocalTime(kReadFirst)}));
    EXPECT_EQ(ResultRow(2), (std::vector<std::string>{"斗破乾坤", "", "", "", "0", ""}));
    EXPECT_EQ(Status(), "书架：3 本");
    // The columns fit the list without a scroll bar.
    int width = 0;
    for (int i = 0; i < Results()->ColumnCount(); ++i) {
        width += Results()->columnWidth(i);
    }
    EXPECT_LE(width, Results()->viewport()->width());
}

// With no books the start leaves the nine search columns and an empty status; the shelf button
// still switches to the empty shelf and counts 0.
TEST_F(BookshelfTest, AnEmptyShelfShowsNothingAtStartAndNoBooksWhenAskedFor) {
    OpenWithLibrary();
    Settle();
    EXPECT_FALSE(window->IsShowingShelf());
    EXPECT_EQ(Results()->ColumnCount(), 9);
    EXPECT_EQ(Status(), "");

    QTest::mouseClick(ShelfButton(), Qt::LeftButton);
    Settle();
    EXPECT_TRUE(window->IsShowingShelf());
    EXPECT_EQ(ColumnTitles(), kShelfColumns);
    EXPECT_EQ(Results()->RowCount(), 0);
    EXPECT_EQ(Status(), "书架：0 本");
}

TEST_F(SearchWindowTest, WithoutALibraryTheShelfSaysSo) {
    QTest::mouseClick(FindControl<QPushButton>(*window, QStringLiteral("按钮2")), Qt::LeftButton);
    EXPECT_EQ(Status(), "本次运行没有书库，书架不可用");
    EXPECT_EQ(Results()->ColumnCount(), 9);
}

TEST_F(BookshelfTest, AShelfRowOpensItsBookUnderItsSiteAndTheShelfFollowsTheReading) {
    const std::int64_t first = Shelve("斗破苍穹", "天蚕土豆", "/book/1/", "资源站2");
    Shelve("斗破乾坤", "北辰", "/book/3/");
    OpenWithLibrary();
    ASSERT_TRUE(WaitUntil([&] { return Results()->RowCount() == 2; }));
    ASSERT_EQ(ResultRow(1)[0], "斗破苍穹");
    ReaderWindow* reader = window->Reader();

    // Row 1 is the book shelved under the second site name; the reader must open it under that
    // name and its full stored address.
    DoubleClickRow(1);
    EXPECT_TRUE(reader->isVisible());
    EXPECT_EQ(reader->windowTitle(), QStringLiteral("斗破苍穹"));
    EXPECT_EQ(Utf8(reader->SiteName()), "资源站2");
    EXPECT_EQ(BookIndexUrl.Get(), site.Base() + "/book/1/");
    EXPECT_FALSE(window->isVisible());
    // The test site serves no index page: the reader's load ends in its own message.
    ASSERT_TRUE(SettleWorkers());

    // Read meanwhile: back in the search window the shelf shows it first.
    ASSERT_TRUE(Ask([first](LibraryStore& s) { return s.SavePosition(first, "1.html", 0, 5); }));
    EXPECT_FALSE(reader->close());
    ASSERT_TRUE(window->isVisible());
    // The shelf is read again once the window is back; reading time 5 beats no reading at all, so
    // this book moves to the top.
    ASSERT_TRUE(WaitUntil([&] { return ResultRow(0)[0] == "斗破苍穹"; }));
    EXPECT_EQ(Results()->RowCount(), 2);

    Results()->setFocus();
    // Row 1 now holds the other book, since the order changed.
    Results()->SelectRow(1);
    QTest::keyClick(Results(), Qt::Key_Return);
    EXPECT_TRUE(reader->isVisible());
    EXPECT_EQ(reader->windowTitle(), QStringLiteral("斗破乾坤"));
    EXPECT_EQ(BookIndexUrl.Get(), site.Base() + "/book/3/");
}

TEST_F(BookshelfTest, ABookLeavesTheShelfOnlyOnceConfirmedWithItsChapters) {
    const std::int64_t gone = Shelve("斗破苍穹", "天蚕土豆", "/book/1/");
    Shelve("斗破乾坤", "北辰", "/book/3/");
    ASSERT_TRUE(store->SaveChapterList(gone, {{Gbk("第一章"), "1.html"}}));
    ASSERT_TRUE(store->StoreChapterText(gone, "1.html", "text", 1));
    ASSERT_TRUE(store->SavePosition(gone, "1.html", 0, kReadFirst));
    OpenWithLibrary();
    ASSERT_TRUE(WaitUntil([&] { return Results()->RowCount() == 2; }));
    ASSERT_EQ(ResultRow(0)[0], "斗破苍穹");

    // Delete asks first; No keeps the book.
    Results()->setFocus();
    Results()->SelectRow(0);
    QTest::keyClick(Results(), Qt::Key_Delete);
    QMessageBox* box = WaitForBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("确定要把《斗破苍穹》移出书架吗？"));
    EXPECT_EQ(box->icon(), QMessageBox::Question);
    box->button(QMessageBox::No)->click();
    Settle();
    EXPECT_EQ(Results()->RowCount(), 2);
    // Ask's answer is unwrapped once; what is left tests true while the book is still on the
    // shelf.
    EXPECT_TRUE(*Ask([&](LibraryStore& s) { return s.FindBook(site.Base() + "/book/1/"); }));

    // The row's menu asks too; Yes takes the book off with what was kept of it.
    const QPoint at = Results()->visualRect(Results()->model()->index(0, 0)).center();
    // The menu event goes straight to the viewport at the row's centre, so the window's menu opens
    // for that row without a real right click.
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at,
                                Results()->viewport()->mapToGlobal(at));
    QApplication::sendEvent(Results()->viewport(), &menuEvent);
    auto* menu = window->findChild<QMenu*>();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return menu->isVisible(); }));
    // On a shelf row the menu holds one action only.
    ASSERT_EQ(menu->actions().size(), 1);
    QAction* remove = menu->actions().front();
    EXPECT_EQ(remove->text(), QStringLiteral("移出书架"));
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(remove).center());
    box = WaitForBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("确定要把《斗破苍穹》移出书架吗？"));
    box->button(QMessageBox::Yes)->click();
    // Yes removes the book with its cached chapter text and chapter list, which the following Ask
    // checks confirm through the worker.
    ASSERT_TRUE(WaitUntil([&] { return Results()->RowCount() == 1; }));
    EXPECT_EQ(ResultRow(0)[0], "斗破乾坤");
    EXPECT_EQ(Status(), "书架：1 本");
    EXPECT_FALSE(*Ask([&](LibraryStore& s) { return s.FindBook(site.Base() + "/book/1/"); }));
    EXPECT_EQ(*Ask([gone](LibraryStore& s) { return s.CachedChapterText(gone, "1.html"); }),
              std::nullopt);
    EXPECT_TRUE(Ask([gone](LibraryStore& s) { return s.ChapterList(gone); })->empty());

    // On search results Delete takes nothing off.
    ASSERT_NO_FATAL_FAILURE(SearchThreeBooks());
    Results()->setFocus();
    Results()->SelectRow(0);
    QTest::keyClick(Results(), Qt::Key_Delete);
    // A short wait gives a wrongly opened box time to show before checking that none did.
    QTest::qWait(50);
    EXPECT_TRUE(OpenMessageBoxes().empty());
}

TEST_F(BookshelfTest, AnOpenedResultGoesOnTheShelfAndASearchReplacesTheShelf) {
    OpenWithLibrary();
    QTest::mouseClick(ShelfButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return window->IsShowingShelf(); }));

    ASSERT_NO_FATAL_FAILURE(SearchThreeBooks());
    // Searching while the shelf shows switches back to the nine columns with the address column
    // hidden.
    EXPECT_FALSE(window->IsShowingShelf());
    EXPECT_EQ(Results()->ColumnCount(), 9);
    EXPECT_EQ(ResultRow(1)[1], "斗破之无上之境");
    EXPECT_EQ(Results()->columnWidth(2), 0);

    DoubleClickRow(1);
    ASSERT_TRUE(window->Reader()->isVisible());
    // The opened result is shelved under the address exactly as the table gives it, here the
    // relative "/book/2/", with the current site's name.
    const auto shelved = Ask([](LibraryStore& s) { return s.FindBook("/book/2/"); });
    ASSERT_TRUE(shelved && *shelved);
    EXPECT_EQ(Utf8((*shelved)->site), "资源站1");
    EXPECT_EQ(Utf8((*shelved)->title), "斗破之无上之境");
    EXPECT_EQ(Utf8((*shelved)->author), "一叶知秋");
    ASSERT_TRUE(SettleWorkers());
    window->Reader()->close();

    QTest::mouseClick(ShelfButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return Results()->RowCount() == 1; }));
    EXPECT_EQ(ResultRow(0)[0], "斗破之无上之境");
    EXPECT_EQ(Status(), "书架：1 本");
}

TEST_F(BookshelfTest, WhicheverOfSearchAndShelfWasAskedForLastFillsTheList) {
    Shelve("斗破乾坤", "北辰", "/book/3/");
    library = std::make_unique<StoreWorker>(std::move(store));
    // The start's reading of the shelf waits behind a slow write.
    library->Post(
        [](LibraryStore&) { std::this_thread::sleep_for(std::chrono::milliseconds(300)); });
    window = std::make_unique<SearchWindow>(site.Addresses(), library.get());
    window->show();
    Reactivate();
    // The search finishes while the start's shelf read still waits behind the slow job, so the
    // late shelf answer must not replace the newer search.
    ASSERT_NO_FATAL_FAILURE(SearchThreeBooks());
    Settle();
    EXPECT_FALSE(window->IsShowingShelf());
    EXPECT_EQ(Results()->RowCount(), 3);

    // The shelf asked for while a search waits on the site.
    site.SetSearchPage(Gbk("慢"), Fixture("search_one_row.html"));
    site.Hold(Gbk("慢"));
    Keyword()->setText(QStringLiteral("慢"));
    SearchButton()->click();
    // Count 2: the earlier search and now the held one have reached the site.
    ASSERT_TRUE(WaitUntil([&] { return site.Keywords(kSearchPath).size() == 2; }));
    QTest::mouseClick(ShelfButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return window->IsShowingShelf(); }));
    // Asking for the shelf ends the search's busy state at once, and releasing the held answer
    // afterwards must leave the shelf in place.
    EXPECT_FALSE(window->IsSearchBusy());
    site.Release();
    Settle();
    EXPECT_TRUE(window->IsShowingShelf());
    EXPECT_EQ(Results()->RowCount(), 1);
    EXPECT_EQ(Status(), "书架：1 本");
}

TEST_F(BookshelfTest, AFailedReadOrWriteOfTheLibraryIsSaidAndTheListStays) {
    Shelve("斗破苍穹", "天蚕土豆", "/book/1/");
    OpenWithLibrary();
    ASSERT_TRUE(WaitUntil([&] { return Results()->RowCount() == 1; }));

    // A second connection holding the write lock past the store's patience stands in for a disk
    // that refuses writes.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(LibraryFile().c_str(), &raw), SQLITE_OK);
    const SqliteDatabase other(raw);
    // BEGIN IMMEDIATE takes SQLite's write lock at once while still letting others read, so only
    // the store's writes fail.
    ASSERT_EQ(ExecuteSql(other.get(), "BEGIN IMMEDIATE"), SQLITE_OK);
    Results()->setFocus();
    Results()->SelectRow(0);
    QTest::keyClick(Results(), Qt::Key_Delete);
    QMessageBox* box = WaitForBox();
    ASSERT_NE(box, nullptr);
    box->button(QMessageBox::Yes)->click();
    ASSERT_TRUE(WaitUntil([&] { return Status() == "无法把《斗破苍穹》移出书架"; }));
    EXPECT_EQ(Results()->RowCount(), 1);

    ASSERT_NO_FATAL_FAILURE(SearchThreeBooks());
    DoubleClickRow(0);
    ASSERT_TRUE(window->Reader()->isVisible());
    // Opening a result still opens the reader; only shelving it fails while the lock is held.
    EXPECT_TRUE(WaitUntil([&] { return Status() == "无法把《斗破苍穹》放上书架"; }));
    // The lock is released before the workers settle, so nothing is left waiting on it.
    ASSERT_EQ(ExecuteSql(other.get(), "ROLLBACK"), SQLITE_OK);
    ASSERT_TRUE(SettleWorkers());
    window->Reader()->close();

    // A library whose tables are not what the program made cannot be read.
    ASSERT_EQ(ExecuteSql(other.get(), "ALTER TABLE chapters RENAME TO gone"), SQLITE_OK);
    // With the chapters table renamed the shelf read fails, and the window stays on the three
    // search results.
    QTest::mouseClick(ShelfButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return Status() == "无法读取书架"; }));
    Settle();
    EXPECT_FALSE(window->IsShowingShelf());
    EXPECT_EQ(Results()->RowCount(), 3);
}

TEST_F(BookshelfTest, TheWindowsSizesPlacesLookAndPackFormatAreRememberedForTheNextRun) {
    OpenWithLibrary();
    window->setGeometry(120, 90, 700, 500);
    ReaderWindow* reader = window->Reader();
    reader->show();
    reader->setGeometry(200, 60, 1000, 760);
    // Three steps of one each are expected to raise the size by exactly three.
    const int typeSize = reader->TypeSize() + 3;
    for (int i = 0; i < 3; ++i) {
        ChangeTypeSize(*reader, 1);
    }
    ReadingLook night = reader->Look();
    night.theme = ReadingTheme::kNight;
    night.margin = 24;
    ChangeReadingLook(*reader, night);
    ChoosePackFormat(*reader, PackFormat::kEpub);
    reader->hide();
    // The places are taken after the reader is hidden, and the workers settled before the window
    // and library go, so every remembered value is written before the store is reopened.
    RememberSearchWindowPlace(*window, library.get());
    const QRect searchPlace = window->geometry();
    const QRect readerPlace = reader->geometry();
    ASSERT_TRUE(SettleWorkers());
    // The window goes first since it holds the worker's raw pointer.
    window.reset();
    library.reset();

    LibraryOpening opening;
    std::unique_ptr<LibraryStore> reopened = LibraryStore::Open(LibraryFile(), opening);
    ASSERT_NE(reopened, nullptr);
    const RememberedLook look = ReadRememberedLook(reopened.get());
    EXPECT_EQ(look.reading.typeSize, typeSize);
    // The new window has no library, so the remembered look is read from the reopened store and
    // applied by hand.
    window = std::make_unique<SearchWindow>(site.Addresses());
    ApplyRememberedLook(*window, look);
    EXPECT_EQ(window->geometry(), searchPlace);
    EXPECT_EQ(window->Reader()->geometry(), readerPlace);
    EXPECT_EQ(window->Reader()->TypeSize(), typeSize);
    EXPECT_EQ(window->Reader()->Look(), night);
    EXPECT_EQ(window->Reader()->PackFormatInUse(), PackFormat::kEpub);
    // The night theme also colours the search window's own palette.
    EXPECT_EQ(window->palette().color(QPalette::Window),
              ChromePalette(ReadingTheme::kNight, QPalette()).color(QPalette::Window));

    // A value that makes no sense is left out, and the window keeps its own; a size beyond the
    // limits comes back at the nearest.
    for (const char* size : {"", "abc", "12pt"}) {
        // Text that is not a whole number leaves the size out.
        ASSERT_TRUE(reopened->SetSetting("reader/type-size", size));
        EXPECT_FALSE(ReadRememberedLook(reopened.get()).reading.typeSize) << size;
    }
    // Sizes are clamped: "0" and "-3" come back as 8 points, "99999" as 72.
    for (const auto& [size, points] : {std::pair{"0", 8}, {"99999", 72}, {"-3", 8}}) {
        ASSERT_TRUE(reopened->SetSetting("reader/type-size", size));
        EXPECT_EQ(ReadRememberedLook(reopened.get()).reading.typeSize, points) << size;
    }
    // With no store ReadRememberedLook gives no window place.
    EXPECT_FALSE(ReadRememberedLook(nullptr).searchGeometry);
}

}  // namespace
}  // namespace moying::test
