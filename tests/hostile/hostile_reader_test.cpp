// The reader window against a hostile site: huge, broken, stalled, looping, compressed and
// mis-encoded index and chapter pages. Each scenario watches the GUI thread's heartbeat and
// the memory it costs, and checks what the user sees.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextCursor>
#include <chrono>
#include <thread>

#include "hostile/hostile_fixture.h"

namespace moying::test {
namespace {

// What the text box shows for chapter n of a book served by ServeBook.
QString PlainChapterText(const std::string& path, int n) {
    return QString::fromUtf8("\n" + path + "第" + std::to_string(n) + "章的正文。\n");
}

// A raw response with the header block of a complete body and only the first half of that
// body.
std::string HalfResponse(const std::string& body) {
    const std::string whole = Response("HTTP/1.1 200 OK", {"Content-Type: text/html"}, body);
    return whole.substr(0, whole.size() - body.size() / 2);
}

TEST_F(HostileSiteTest, AnIndexOfAHundredThousandChaptersIsListedWhole) {
    constexpr int kChapters = 100'000;
    std::vector<IndexLink> links;
    links.reserve(kChapters);
    for (int i = 1; i <= kChapters; ++i) {
        const std::string n = std::to_string(i);
        links.push_back({"/huge/" + n + ".html", Gbk("第" + n + "章")});
    }
    const std::string index = IndexPage(links);
    books.SetPage("/huge/", index);
    books.SetPage("/huge/1.html", ChapterPage(Gbk("<p>开篇。</p>")));

    // The page is about 5 MiB. A chapter's link is some 50 bytes of markup, but its row (three
    // Qt strings) and its way there (the match, the GBK texts) take several hundred.
    ScenarioWatch watch("index of 100,000 chapters", 20 * static_cast<std::int64_t>(index.size()));
    ASSERT_NO_FATAL_FAILURE(OpenListedBook(books.Base() + "/huge/", "十万章"));
    Settle(60000);
    watch.Finish();

    EXPECT_TRUE(OpenMessageBoxes().empty());
    ASSERT_EQ(Chapters()->RowCount(), kChapters);
    EXPECT_EQ(Chapters()->CellText(0, 0), "1");
    EXPECT_EQ(Chapters()->CellText(kChapters - 1, 0), "100000");
    EXPECT_EQ(Chapters()->CellText(kChapters - 1, 1), Gbk("第100000章"));
    EXPECT_EQ(Chapters()->CellText(kChapters - 1, 2), "/huge/100000.html");
    EXPECT_EQ(Chapters()->SelectedRow(), 0);
    EXPECT_EQ(RowLabel(), "0");
    EXPECT_EQ(Title(), QStringLiteral("第1章"));
    EXPECT_EQ(TextBox()->toPlainText(), QStringLiteral("\n开篇。\n"));
}

// A chapter name of about 10 KB: Chinese, ASCII and every control character but the zero
// byte, which ends a text, and CR and LF, which end a line (a link's text is one line).
std::string LongControlName(int number) {
    std::string controls;
    for (char c = 1; c < 0x20; ++c) {
        if (c != '\r' && c != '\n') {
            controls += c;
        }
    }
    controls += '\x7f';
    std::string name = Gbk("第" + std::to_string(number) + "章");
    while (name.size() < 10 * 1024) {
        name += controls + Gbk("长名") + "x";
    }
    return name;
}

TEST_F(HostileSiteTest, ChapterNamesOfTenKilobytesWithControlCharactersAreShownAsWritten) {
    constexpr int kChapters = 200;
    std::vector<IndexLink> links;
    for (int i = 1; i <= kChapters; ++i) {
        links.push_back({"/names/" + std::to_string(i) + ".html", LongControlName(i)});
    }
    const std::string index = IndexPage(links);
    books.SetPage("/names/", index);
    books.SetPage("/names/1.html", ChapterPage(Gbk("<p>正文\x01\x1b[31m红\x7f</p>")));

    ScenarioWatch watch("chapter names of 10 KB with control characters",
                        20 * static_cast<std::int64_t>(index.size()));
    ASSERT_NO_FATAL_FAILURE(OpenListedBook(books.Base() + "/names/", "长名之书"));
    Settle();
    // The user scrolls through the list and reads the first chapter's long title.
    Chapters()->scrollToBottom();
    QApplication::processEvents();
    Chapters()->scrollToTop();
    QApplication::processEvents();
    watch.Finish();

    EXPECT_TRUE(OpenMessageBoxes().empty());
    ASSERT_EQ(Chapters()->RowCount(), kChapters);
    for (int row = 0; row < kChapters; row += 37) {
        EXPECT_EQ(Chapters()->CellText(row, 1), LongControlName(row + 1)) << row;
    }
    EXPECT_EQ(Title(), ToQString(LongControlName(1)));
    EXPECT_EQ(TextBox()->toPlainText(), QString::fromUtf8("\n正文\x01\x1b[31m红\x7f\n"));
}

// A chapter page of 50 MB and the text the box must show of it.
struct HugeChapter {
    std::string page;
    QString text;
};

HugeChapter FiftyMegabyteChapter() {
    constexpr size_t kPageBytes = size_t{50} << 20;
    // Paragraphs of many lengths, so that the text's line breaks fall everywhere against
    // however the program portions it.
    const std::string sentence = Gbk("长夜漫漫，灯下读书。");  // 10 characters
    std::string content;
    content.reserve(kPageBytes);
    HugeChapter chapter;
    chapter.text.reserve(static_cast<qsizetype>(kPageBytes / 2));
    const QString sentenceShown = ToQString(sentence);
    for (int paragraph = 0; content.size() < kPageBytes; ++paragraph) {
        content += "<p>";
        chapter.text += u'\n';
        for (int i = 0; i <= paragraph % 37; ++i) {
            content += sentence;
            chapter.text += sentenceShown;
        }
        // Odd lengths as well as even ones.
        for (int i = 0; i < paragraph % 3; ++i) {
            content += '!';
            chapter.text += u'!';
        }
        content += "</p>";
        chapter.text += u'\n';
    }
    chapter.page = ChapterPage(content);
    return chapter;
}

TEST_F(HostileSiteTest, AChapterPageOfFiftyMegabytesIsShownWhole) {
    const HugeChapter chapter = FiftyMegabyteChapter();
    books.SetPage("/big/1.html", chapter.page);
    books.SetPage("/big/", IndexPage({{"/big/1.html", Gbk("巨章")}}));

    // The page passes through the server, the fetch, the cut, the clean-up and two UTF-16
    // copies before the text box holds it: about five times its size at the peak.
    ScenarioWatch watch("chapter page of 50 MB",
                        8 * static_cast<std::int64_t>(chapter.page.size()));
    ASSERT_NO_FATAL_FAILURE(OpenListedBook(books.Base() + "/big/", "巨书"));
    Settle(90000);
    // The user reads on at the end of the chapter.
    TextBox()->moveCursor(QTextCursor::End);
    QApplication::processEvents();
    watch.Finish();

    EXPECT_EQ(Title(), QStringLiteral("巨章"));
    const QString shown = TextBox()->toPlainText();
    EXPECT_EQ(shown.size(), chapter.text.size());
    EXPECT_TRUE(shown == chapter.text) << "the text shown differs from the chapter's";
}

TEST_F(HostileSiteTest, AChapterPageOfFiftyMegabytesIsPackedWhole) {
    QTemporaryDir home;
    ASSERT_TRUE(UseDesktopIn(home));
    const HugeChapter chapter = FiftyMegabyteChapter();
    books.SetPage("/big/1.html", ChapterPage(Gbk("<p>序。</p>")));
    books.SetPage("/big/2.html", chapter.page);
    books.SetPage("/big/", IndexPage({{"/big/1.html", Gbk("序章")}, {"/big/2.html", Gbk("巨章")}}));
    ASSERT_NO_FATAL_FAILURE(OpenListedBook(books.Base() + "/big/", "巨书"));
    Settle();
    ASSERT_EQ(Title(), QStringLiteral("序章"));

    // The book grows in the text box, the huge chapter's block as well: its name, two line
    // breaks, its text, two more. The page passes through the fetch, the cut and the clean-up
    // into the book's bytes, which are kept to the end as the text box's UTF-16 copy is: about
    // seven times its size at the peak.
    ScenarioWatch watch("chapter page of 50 MB packed",
                        10 * static_cast<std::int64_t>(chapter.page.size()));
    ReaderButton("按钮2")->click();  // 打包
    ASSERT_TRUE(WaitUntil([&] { return ReaderButton("按钮2")->isEnabled(); }, 90000));
    TextBox()->moveCursor(QTextCursor::End);
    QApplication::processEvents();
    watch.Finish();

    EXPECT_TRUE(Status().startsWith(QStringLiteral("下载完成"))) << Status().toStdString();
    const QString shown = TextBox()->toPlainText();
    const QString expected =
        QStringLiteral("序章\n\n\n序。\n\n\n巨章\n\n") + chapter.text + QStringLiteral("\n\n");
    EXPECT_EQ(shown.size(), expected.size());
    EXPECT_TRUE(shown == expected) << "the packed text shown differs from the book's";
}

// Replies that break an index or a chapter load part-way, each served by the raw server.
enum class Break { kResetHalfWay, kRedirectLoop, kGzipUnasked };

struct BreakCase {
    Break kind;
    const char* name;
};

constexpr BreakCase kBreaks[] = {
    {Break::kResetHalfWay, "connection reset half-way"},
    {Break::kRedirectLoop, "redirect loop"},
    {Break::kGzipUnasked, "gzip body that was not asked for"},
};

void Answer(RawConnection& connection, Break kind, const std::string& page) {
    const std::string request = connection.ReadRequest();
    switch (kind) {
        case Break::kResetHalfWay:
            connection.Send(HalfResponse(page));
            // Let the half arrive before the reset ends the connection.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            connection.Reset();
            return;
        case Break::kRedirectLoop: {
            // "…/a" and "…/b" send to each other, relative to the request.
            const std::string target = RequestTarget(request);
            const std::string next = target.ends_with("/a") ? "b" : "a";
            connection.Send(Response("HTTP/1.1 302 Found",
                                     {"Location: " + next, "Connection: close"},
                                     "<html>moved</html>"));
            return;
        }
        case Break::kGzipUnasked:
            connection.Send(Response("HTTP/1.1 200 OK",
                                     {"Content-Type: text/html", "Content-Encoding: gzip"},
                                     Gzip(page)));
            return;
    }
}

TEST_F(HostileSiteTest, ABrokenIndexEndsInTheNoContentMessageAndLeavesTheBookWithoutChapters) {
    ServeBook(books, "/good/", 3);
    std::vector<IndexLink> links;
    for (int i = 1; i <= 50; ++i) {
        links.push_back({books.Base() + "/good/1.html", Gbk("第" + std::to_string(i) + "章")});
    }
    const std::string index = IndexPage(links);
    for (const BreakCase& c : kBreaks) {
        SCOPED_TRACE(c.name);
        raw = std::make_unique<RawServer>(
            [&](RawConnection& connection) { Answer(connection, c.kind, index); });
        ASSERT_NO_FATAL_FAILURE(OpenListedBook(books.Base() + "/good/", "好书"));
        Settle();
        ASSERT_FALSE(TextBox()->toPlainText().isEmpty());

        ScenarioWatch watch(std::string("index: ") + c.name, 32 * kMiB);
        ASSERT_NO_FATAL_FAILURE(OpenListedBook(raw->Url("/index/a"), "坏书"));
        ExpectNoContentMessage();
        Settle();
        watch.Finish();

        // Nothing of the book shown before passes for the broken one.
        EXPECT_EQ(Chapters()->RowCount(), 0);
        EXPECT_EQ(RowLabel(), "-1");
        EXPECT_EQ(Title(), QString());
        EXPECT_EQ(TextBox()->toPlainText(), QString());
        if (c.kind == Break::kRedirectLoop) {
            // Followed a bounded number of times, then given up.
            EXPECT_GE(raw->Requests().size(), 10u);
            EXPECT_LE(raw->Requests().size(), 30u);
        }
        raw.reset();
    }
}

TEST_F(HostileSiteTest, ABrokenChapterShowsAnEmptyTextUnderItsName) {
    const std::string content = Gbk("<p>断掉的一章。</p>");
    const std::string page = ChapterPage(content + std::string(64 * 1024, 'x') + content);
    for (const BreakCase& c : kBreaks) {
        SCOPED_TRACE(c.name);
        raw = std::make_unique<RawServer>(
            [&](RawConnection& connection) { Answer(connection, c.kind, page); });
        ASSERT_NO_FATAL_FAILURE(OpenBookWithMiddleChapterAt(raw->Url("/chapter/a")));
        // Listed either way round, the middle row holds chapter 2.
        ASSERT_EQ(Chapters()->CellText(1, 0), "2");

        ScenarioWatch watch(std::string("chapter: ") + c.name, 32 * kMiB);
        DoubleClickChapter(1);
        Settle();
        watch.Finish();

        EXPECT_TRUE(OpenMessageBoxes().empty());
        EXPECT_EQ(RowLabel(), "1");
        EXPECT_EQ(Title(), QStringLiteral("第2章"));
        EXPECT_EQ(TextBox()->toPlainText(), QString());
        raw.reset();
    }
}

TEST_F(HostileSiteTest, AStalledIndexLeavesTheReaderToTheUsersNextBook) {
    ServeBook(books, "/good/", 3);
    ServeBook(books, "/next/", 2);
    std::vector<IndexLink> links;
    for (int i = 1; i <= 50; ++i) {
        links.push_back({books.Base() + "/good/1.html", Gbk("第" + std::to_string(i) + "章")});
    }
    const std::string index = IndexPage(links);
    raw = std::make_unique<RawServer>([&](RawConnection& connection) {
        connection.ReadRequest();
        connection.Send(HalfResponse(index));
        connection.Stall();
    });
    ASSERT_NO_FATAL_FAILURE(OpenListedBook(books.Base() + "/good/", "好书"));
    Settle();

    ScenarioWatch watch("index stalled half-way", 32 * kMiB);
    ASSERT_NO_FATAL_FAILURE(OpenListedBook(raw->Url("/stalled/"), "卡住的书"));
    ASSERT_TRUE(WaitUntil([&] { return raw->Requests().size() == 1; }));
    // The fetch waits for its own time-out of 30 s; the user does not, and opens another book.
    ASSERT_NO_FATAL_FAILURE(OpenListedBook(books.Base() + "/next/", "下一本"));
    // Its row 0 shows, whichever way round the list came.
    ASSERT_TRUE(WaitUntil([&] {
        return Chapters()->RowCount() == 2 && Title() == ToQString(Chapters()->CellText(0, 1)) &&
               TextBox()->toPlainText() ==
                   PlainChapterText("/next/", std::stoi(Chapters()->CellText(0, 0)));
    }));
    const QString text = TextBox()->toPlainText();
    // The close box works while the stalled load waits.
    EXPECT_FALSE(Reader()->close());
    EXPECT_FALSE(Reader()->isVisible());
    EXPECT_TRUE(window->isVisible());
    watch.Finish();

    // The stalled load ends at last with half a page, overtaken: it changes nothing.
    raw.reset();
    Settle();
    EXPECT_TRUE(OpenMessageBoxes().empty());
    EXPECT_EQ(Chapters()->RowCount(), 2);
    EXPECT_EQ(TextBox()->toPlainText(), text);
}

TEST_F(HostileSiteTest, AStalledChapterLeavesTheReaderToTheUsersNextChapterAndToClosing) {
    const std::string page = ChapterPage(Gbk("<p>卡住的一章。</p>") + std::string(64 * 1024, 'x'));
    raw = std::make_unique<RawServer>([&](RawConnection& connection) {
        connection.ReadRequest();
        connection.Send(HalfResponse(page));
        connection.Stall();
    });
    ASSERT_NO_FATAL_FAILURE(OpenBookWithMiddleChapterAt(raw->Url("/stalled.html")));

    ScenarioWatch watch("chapter stalled half-way", 32 * kMiB);
    DoubleClickChapter(1);
    ASSERT_TRUE(WaitUntil([&] { return raw->Requests().size() == 1; }));
    // The user does not wait for the time-out and reads another chapter.
    DoubleClickChapter(2);
    ASSERT_TRUE(WaitUntil([&] { return Title() == QStringLiteral("第3章"); }));
    EXPECT_EQ(RowLabel(), "2");
    EXPECT_EQ(TextBox()->toPlainText(), PlainChapterText("/good/", 3));
    EXPECT_TRUE(WaitUntil([] { return RunningWorkerCount() == 1; })) << "the stalled load waits";
    // Closing the program while the load still waits.
    QSignalSpy closed(window.get(), &SearchWindow::closed);
    EXPECT_TRUE(window->close());
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(window->Reader(), nullptr);
    watch.Finish();

    // The load ends with half a page into no window.
    raw.reset();
    Settle();
    EXPECT_TRUE(OpenMessageBoxes().empty());
}

TEST_F(HostileSiteTest, BytesThatAreNoGbkShowAsMarksAndLoseNothingElse) {
    // 0xFF starts no character, yet like every byte from 0x80 up it takes the byte after it:
    // with the first byte of "坏" it is one mark, and the reading goes on in step with every
    // search (the next pair reads as "底", the last byte alone as a mark). 0x81 needs a second
    // byte of 0x40 or more: with "!" it is a mark, and the "!" stays.
    const std::vector<IndexLink> links = {
        {"/bad/1.html", Gbk("第1章") + "\xff" + Gbk("坏字")},
        {"/bad/2.html", Gbk("第2章") + "\x81" + "!" + Gbk("尾")},
        {"/bad/3.html", Gbk("第3章") + "\x81"},  // a lead byte right before the closing tag
    };
    books.SetPage("/bad/", IndexPage(links));
    books.SetPage("/bad/1.html", ChapterPage(Gbk("<p>开头") + "\xff\xff" + Gbk("中间") + "\x81" +
                                             " " + Gbk("结尾</p>")));

    ScenarioWatch watch("bytes that are no GBK", 32 * kMiB);
    ASSERT_NO_FATAL_FAILURE(OpenListedBook(books.Base() + "/bad/", "乱码之书"));
    Settle();
    watch.Finish();

    EXPECT_TRUE(OpenMessageBoxes().empty());
    ASSERT_EQ(Chapters()->RowCount(), 3);
    EXPECT_EQ(Utf8(Chapters()->CellText(0, 1)), "第1章?底?");
    EXPECT_EQ(Utf8(Chapters()->CellText(1, 1)), "第2章?!尾");
    EXPECT_EQ(Utf8(Chapters()->CellText(2, 1)), "第3章?");
    // The name above the text reads as its row does.
    EXPECT_EQ(Title(), QStringLiteral("第1章\uFFFD底\uFFFD"));
    EXPECT_EQ(Title(), Chapters()->model()->index(0, 1).data().toString());
    // Two bytes from 0x80 up are one unit, so one mark.
    EXPECT_EQ(TextBox()->toPlainText(), QStringLiteral("\n开头\uFFFD中间\uFFFD 结尾\n"));
}

}  // namespace
}  // namespace moying::test
