// The reader with a library: books reopened where they were left, chapters read from the cache
// (also with the site down), new chapters counted, a chapter fetched again on request, and a
// library that refuses a write.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QMenu>
#include <QScrollBar>
#include <QShortcut>
#include <atomic>
#include <thread>

#include "library/store_worker.h"
#include "reader/cache_book.h"
#include "reader/chapter_text.h"
#include "reader/pack_book.h"
#include "reader/reader_library_fixture.h"
#include "reader/reading_library.h"

namespace moying::test {
namespace {

// A chapter long enough to scroll through: numbered paragraphs.
std::string LongContent(int chapter) {
    // Chapter 3, for example, gets "<p>第3章第1段。</p>" through "<p>第3章第200段。</p>", enough lines for
    // the text box to scroll far.
    std::string content;
    for (int i = 1; i <= 200; ++i) {
        content += "<p>第" + std::to_string(chapter) + "章第" + std::to_string(i) + "段。</p>";
    }
    return content;
}

TEST_F(ReaderLibraryTest, ABookReopensAtTheChapterAndLineWhereItWasLeft) {
    std::vector<TestChapter> chapters = NumberedChapters(4);
    for (int i = 0; i < 4; ++i) {
        // Only the content changes; titles and links stay those of NumberedChapters, so "第3章" is
        // still the third chapter.
        chapters[static_cast<size_t>(i)].content = LongContent(i + 1);
    }
    ServeGbkBook(site, "/book/1/", chapters);
    OpenAndSettle("/book/1/", "山中听雨");
    Button("下一章")->click();
    Settle();
    Button("下一章")->click();
    Settle();
    ASSERT_EQ(Title(), QStringLiteral("第3章"));
    QScrollBar* scroll = TextBox()->verticalScrollBar();
    ASSERT_GT(scroll->maximum(), 100);
    // Halfway down, the first visible character lies well past the start, so a restored offset
    // proves the line was kept, not only the chapter.
    scroll->setValue(scroll->maximum() / 2);
    const qint64 offset = reader->FirstVisibleOffset();
    ASSERT_GT(offset, 0);

    // The reopened reader is a new window on the same library, after every pending write was
    // drained.
    ReopenBook("/book/1/");
    EXPECT_EQ(Title(), QStringLiteral("第3章"));
    EXPECT_EQ(reader->ShownChapter(), 2);
    // The row label shows the zero-based chapter number, here 2 for "第3章".
    EXPECT_EQ(RowLabel(), "2");
    EXPECT_EQ(reader->FirstVisibleOffset(), offset);
    // The chapter came from the cache; the site's list, unchanged, replaced nothing.
    EXPECT_EQ(site.RequestCount("/book/1/3.html"), 1);
    // The index is requested once for each of the two windows that opened the book.
    EXPECT_EQ(site.RequestCount("/book/1/"), 2);

    // A second book opened after it starts at its own first chapter.
    ServeGbkBook(site, "/book/2/", NumberedChapters(2));
    OpenAndSettle("/book/2/", "另一本书");
    EXPECT_EQ(Title(), QStringLiteral("第1章"));
}

TEST_F(ReaderLibraryTest, WithTheSiteDownAShelfBookReadsFromTheLibrary) {
    ServeGbkBook(site, "/book/1/", NumberedChapters(6));
    OpenAndSettle("/book/1/", "山中听雨");
    Button("下一章")->click();
    Settle();
    ASSERT_EQ(Title(), QStringLiteral("第2章"));
    // Chapters 3 to 5 were fetched ahead; chapter 6 never was.
    ASSERT_TRUE(WaitUntil([&] { return Cached("/book/1/", "/book/1/5.html").has_value(); }));

    // With every page gone, anything the reopened reader shows must come from the library.
    site.RemovePage("/book/1/");
    for (int i = 1; i <= 6; ++i) {
        site.RemovePage("/book/1/" + std::to_string(i) + ".html");
    }
    // The expected wording is taken from a real failed fetch of the same index, before the reader
    // tries it.
    const std::string failure = FailureMessage(site.Base() + "/book/1/");
    ReopenBook("/book/1/");
    EXPECT_EQ(Title(), QStringLiteral("第2章"));
    EXPECT_EQ(reader->ChapterCount(), 6);
    EXPECT_EQ(Status().toStdString(), failure + "；已打开书架中保存的目录");
    EXPECT_TRUE(OpenMessageBoxes().empty()) << "no box stands in the way of reading";

    Button("上一章")->click();
    Settle();
    // The cache keeps "\r\n" line ends (see the refresh test); the text box shows "\n".
    EXPECT_EQ(ShownText(), QStringLiteral("\n第1章的正文。\n"));

    // A chapter neither read nor fetched ahead cannot be had: the site is named, and the
    // chapter shown stays.
    for (int i = 0; i < 4; ++i) {
        // Four steps lead from chapter 1 to chapter 5; chapters 1 and 2 were read and 3 to 5
        // fetched ahead, so each comes from the cache.
        Button("下一章")->click();
        Settle();
    }
    ASSERT_EQ(Title(), QStringLiteral("第5章"));
    Button("下一章")->click();
    // Chapter 6 was never fetched, so its page's failure is shown in a critical box, which
    // ExpectNotice closes.
    ExpectNotice(FailureMessage(site.Base() + "/book/1/6.html").c_str(), "信息：",
                 QMessageBox::Critical);
    Settle();
    EXPECT_EQ(Title(), QStringLiteral("第5章"));
}

TEST_F(ReaderLibraryTest, NewChaptersOfAShelfBookAreCountedAndTheChapterReadStays) {
    ServeGbkBook(site, "/book/1/", NumberedChapters(3));
    OpenAndSettle("/book/1/", "山中听雨");
    Button("下一章")->click();
    Settle();

    // Serving five chapters at the same index stands for chapters 4 and 5 added on the site
    // between runs: 5 - 3 gives "新增 2 章".
    ServeGbkBook(site, "/book/1/", NumberedChapters(5));
    ReopenBook("/book/1/");
    ASSERT_TRUE(WaitUntil([&] { return Status() == QStringLiteral("新增 2 章"); }))
        << Status().toStdString();
    EXPECT_EQ(reader->ChapterCount(), 5);
    EXPECT_EQ(Title(), QStringLiteral("第2章"));
    EXPECT_EQ(RowLabel(), "1");
    // The shelf entry is written through the worker, so it is drained before being read back.
    DrainLibrary();
    std::optional<std::optional<ShelfBook>> shelved =
        library->Ask([&](LibraryStore& store) { return store.FindBook(site.Base() + "/book/1/"); });
    // The outer optional holds the Ask result, the inner one whether FindBook found the book; both
    // must hold.
    ASSERT_TRUE(shelved && *shelved);
    EXPECT_EQ(Utf8((*shelved)->latestChapter), "第5章");
    EXPECT_EQ((*shelved)->chapterCount, 5);
}

TEST_F(ReaderLibraryTest, ACachedChapterIsFetchedAgainOnlyOnRequest) {
    ServeGbkBook(site, "/book/1/", NumberedChapters(2));
    OpenAndSettle("/book/1/", "山中听雨");
    Button("下一章")->click();
    Settle();
    Button("上一章")->click();
    Settle();
    // Going back reads chapter 1 from the cache, so its page is still asked for only once.
    EXPECT_EQ(site.RequestCount("/book/1/1.html"), 1) << "read again from the cache";

    // A changed page shows whether the refresh really fetched again and replaced the cached text.
    site.SetPage("/book/1/1.html",
                 Gbk("<html><div id=\"content\"><p>改过的正文。</p></div></html>"));
    // F5, as the shortcut of the window takes it.
    for (QShortcut* shortcut : reader->findChildren<QShortcut*>()) {
        if (shortcut->key() == QKeySequence(QKeySequence::Refresh)) {
            // Emitting activated on each shortcut bound to the standard Refresh key runs the same
            // handler as pressing F5.
            emit shortcut->activated();
        }
    }
    Settle();
    EXPECT_EQ(site.RequestCount("/book/1/1.html"), 2);
    EXPECT_EQ(ShownText(), QStringLiteral("\n改过的正文。\n"));
    DrainLibrary();
    // The cache holds the GBK text with "\r\n" line ends, while the box shows "\n".
    EXPECT_EQ(Cached("/book/1/", "/book/1/1.html"), Gbk("\r\n改过的正文。\r\n"));

    // The same from the text's context menu.
    emit TextBox()->customContextMenuRequested(QPoint(10, 10));
    QAction* refresh = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* menu = qobject_cast<QMenu*>(widget); menu != nullptr && menu->isVisible()) {
                refresh = menu->findChild<QAction*>(QStringLiteral("刷新本章"));
            }
        }
        return refresh != nullptr;
    }));
    EXPECT_EQ(refresh->text(), QStringLiteral("刷新本章"));
    refresh->trigger();
    Settle();
    EXPECT_EQ(site.RequestCount("/book/1/1.html"), 3);
}

// The next chapters are fetched while a person reads; one already on its way when "下一章"
// asks for it is joined, never asked for twice.
TEST_F(ReaderLibraryTest, TheNextThreeChaptersAreFetchedAheadAndNeverTwice) {
    ServeGbkBook(site, "/book/1/", NumberedChapters(6));
    // Hold keeps chapter 2's reply pending until Release, so it is still in flight when "下一章" asks
    // for it.
    site.Hold("/book/1/2.html");
    OpenAndSettle("/book/1/", "山中听雨");
    ASSERT_TRUE(WaitUntil([&] { return site.RequestCount("/book/1/2.html") == 1; }));
    ASSERT_TRUE(WaitUntil([&] { return Cached("/book/1/", "/book/1/4.html").has_value(); }));
    // On opening chapter 1, chapters 2 to 4 are fetched ahead, and chapter 5 is not.
    EXPECT_EQ(site.RequestCount("/book/1/5.html"), 0) << "three ahead, no more";

    // The click comes while chapter 2 is held; the counts of 1 checked below show the pending
    // fetch was joined, not repeated.
    Button("下一章")->click();
    site.Release();
    Settle();
    EXPECT_EQ(Title(), QStringLiteral("第2章"));
    // Each step forward moves the window ahead by one: reading chapter 2 brings chapter 5, and
    // reading chapter 3 brings chapter 6.
    ASSERT_TRUE(WaitUntil([&] { return Cached("/book/1/", "/book/1/5.html").has_value(); }));
    Button("下一章")->click();
    Settle();
    EXPECT_EQ(Title(), QStringLiteral("第3章"));
    ASSERT_TRUE(WaitUntil([&] { return Cached("/book/1/", "/book/1/6.html").has_value(); }));
    for (int i = 1; i <= 6; ++i) {
        EXPECT_EQ(site.RequestCount("/book/1/" + std::to_string(i) + ".html"), 1) << i;
    }
}

TEST_F(ReaderLibraryTest, EveryChapterPackedIsCached) {
    ServeGbkBook(site, "/book/1/", NumberedChapters(3));
    OpenAndSettle("/book/1/", "山中听雨");
    Button("打包")->click();
    ASSERT_TRUE(WaitUntil([&] { return !reader->IsPacking(); }, 10000));
    Settle();
    // Packing posts its chapters to the library's worker, so the writes are drained before the
    // cache is read.
    DrainLibrary();
    for (int i = 1; i <= 3; ++i) {
        const std::string link = "/book/1/" + std::to_string(i) + ".html";
        EXPECT_EQ(Cached("/book/1/", link), Gbk("\r\n第" + std::to_string(i) + "章的正文。\r\n"));
    }
}

TEST_F(ReaderLibraryTest, CacheAllDownloadsWhatTheCacheLacksAndCountsWhatCannotBeHad) {
    ServeGbkBook(site, "/book/1/", NumberedChapters(8));
    site.RemovePage("/book/1/6.html");
    OpenAndSettle("/book/1/", "山中听雨");
    // Chapters 2 to 4 are fetched ahead of the reading.
    ASSERT_TRUE(WaitUntil([&] { return Cached("/book/1/", "/book/1/4.html").has_value(); }));
    Button("全部缓存")->click();
    // While caching runs, "打包" is disabled; both buttons come back once IsCaching turns false.
    EXPECT_FALSE(Button("打包")->isEnabled());
    ASSERT_TRUE(WaitUntil([&] { return !reader->IsCaching(); }, 10000));
    Settle();
    // Of 8 chapters, 1 was read and 2 to 4 fetched ahead, so 5 to 8 are fetched: 6 fails, giving 3
    // cached and 1 missing.
    EXPECT_EQ(Status(), QStringLiteral("缓存完成：3 章（1 章未能下载）"));
    EXPECT_TRUE(Button("打包")->isEnabled());
    EXPECT_TRUE(Button("全部缓存")->isEnabled());
    EXPECT_EQ(Title(), QStringLiteral("第1章")) << "the chapter read stays";
    for (int i = 1; i <= 8; ++i) {
        const std::string link = "/book/1/" + std::to_string(i) + ".html";
        // Every page was asked for exactly once, so chapters already in the cache were skipped.
        EXPECT_EQ(site.RequestCount(link), 1) << link;
        EXPECT_EQ(Cached("/book/1/", link).has_value(), i != 6) << link;
    }

    // Again: only the chapter still missing is asked for.
    site.SetPage("/book/1/6.html",
                 Gbk("<html><div id=\"content\"><p>第6章的正文。</p></div></html>"));
    Button("全部缓存")->click();
    ASSERT_TRUE(WaitUntil([&] { return !reader->IsCaching(); }, 10000));
    Settle();
    // Only chapter 6 is missing now, so one chapter is fetched, and chapter 7 keeps its single
    // request.
    EXPECT_EQ(Status(), QStringLiteral("缓存完成：1 章"));
    EXPECT_EQ(site.RequestCount("/book/1/6.html"), 2);
    EXPECT_EQ(site.RequestCount("/book/1/7.html"), 1);
    EXPECT_EQ(Cached("/book/1/", "/book/1/6.html"), Gbk("\r\n第6章的正文。\r\n"));
}

TEST_F(ReaderLibraryTest, CacheAllPausesWhenTheSiteKeepsFailingAndStopsWhenToldSo) {
    // A book whose chapters stand on a host that refuses every connection.
    const std::string refusing = RefusingAddress();
    // The index itself comes from the test site, but its chapter links are absolute and point at
    // the refusing host, so every chapter fails.
    std::string index = Gbk("<html><body>正文<dl>");
    for (int i = 1; i <= 6; ++i) {
        index += "<dd><a href=\"" + refusing + std::to_string(i) + ".html\">" +
                 Gbk("第" + std::to_string(i) + "章") + "</a></dd>";
    }
    site.SetPage("/book/9/", index + "</dl></body></html>");
    OpenBook("/book/9/", "山中听雨");
    ExpectNotice(FailureMessage(refusing + "1.html").c_str(), "信息：", QMessageBox::Critical);
    Settle();

    // One try and a 10 ms back-off keep the repeated failures short enough to reach the pause
    // quickly.
    DownloadPolicy policy;
    policy.tries = 1;
    policy.backOffBase = std::chrono::milliseconds(10);
    CacheWholeBook(*reader, policy);
    ASSERT_TRUE(WaitUntil([] { return OpenMessageBoxes().size() == 1; }, 10000));
    QMessageBox* box = OpenMessageBoxes().front();
    EXPECT_TRUE(box->text().endsWith(QStringLiteral("。下载已暂停，继续吗？")))
        << box->text().toStdString();
    // Answering No to the pause question ends the caching run instead of resuming it.
    box->button(QMessageBox::No)->click();
    ASSERT_TRUE(WaitUntil([&] { return !reader->IsCaching(); }, 10000));
    Settle();
    // Chapter 1 failed on opening too, so none of the 6 chapters is cached.
    EXPECT_EQ(Status(), QStringLiteral("缓存完成：0 章（6 章未能下载）"));
}

TEST_F(ReaderLibraryTest, AWriteTheLibraryRefusesIsToldAndTheChapterStaysOnScreen) {
    ServeGbkBook(site, "/book/1/", NumberedChapters(2));
    OpenAndSettle("/book/1/", "山中听雨");
    DrainLibrary();
    // A second connection holding the write lock past the library's patience stands in for a
    // disk that refuses the write.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once, before any write, so the library's next write
    // has to wait for it.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    Button("下一章")->click();
    EXPECT_TRUE(
        WaitUntil([&] { return Status().startsWith(QStringLiteral("书库写入失败：")); }, 10000))
        << Status().toStdString();
    // The lock is released before Settle, so the library's later writes and the teardown are no
    // longer blocked.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    Settle();
    // Although the write failed, the chapter fetched from the site is still shown.
    EXPECT_EQ(Title(), QStringLiteral("第2章"));
    EXPECT_EQ(ShownText(), QStringLiteral("\n第2章的正文。\n"));
}

}  // namespace
}  // namespace moying::test
