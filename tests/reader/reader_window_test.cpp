// Opening books in the reader window: the chapter list, the chapter shown, the list's order.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <iterator>
#include <stdexcept>

#include "reader/chapter_text.h"
#include "reader/reader_fixture.h"

namespace moying::test {
namespace {

// Expected chapter numbers, as Numbers() reads them, for a four-chapter book listed in chapter
// order and then reversed.
const std::vector<std::string> kOneToFour = {"1", "2", "3", "4"};
const std::vector<std::string> kFourToOne = {"4", "3", "2", "1"};

// Each control is found by its object name and checked against a fixed rectangle and caption at
// the starting size of 906 by 710. The window is then grown by 100 in each direction to see which
// controls stretch and which move.
TEST_F(ReaderTest, HasTheControlsOfItsFormAtTheirPlaces) {
    // name is the object name that Control looks up, place is the expected geometry as x, y, width
    // and height, and caption is the expected text as UTF-8.
    struct Place {
        const char* name;
        QRect place;
        const char* caption;
    };
    const Place places[] = {
        {"按钮1", {2, 0, 68, 24}, "倒序"},        {"按钮2", {70, 0, 68, 24}, "打包"},
        {"按钮3", {139, 0, 68, 24}, "全部缓存"},  {"按钮5", {822, 22, 39, 25}, "A-"},
        {"按钮4", {861, 17, 45, 30}, "A+"},       {"设置按钮", {783, 22, 39, 25}, "设置"},
        {"按钮7", {256, 655, 184, 32}, "上一章"}, {"按钮8", {457, 655, 184, 32}, "返回主程序"},
        {"按钮6", {657, 655, 184, 32}, "下一章"},
    };
    EXPECT_EQ(reader->size(), QSize(906, 710));
    for (const Place& p : places) {
        auto* button = Control<QPushButton>(p.name);
        ASSERT_NE(button, nullptr) << p.name;
        EXPECT_EQ(button->geometry(), p.place) << p.name;
        EXPECT_EQ(button->text(), QString::fromUtf8(p.caption)) << p.name;
    }
    EXPECT_EQ(List()->geometry(), QRect(0, 25, 208, 664));
    EXPECT_EQ(Control<QLabel>("标签1")->geometry(), QRect(256, 2, 552, 40));
    EXPECT_EQ(Control<QLabel>("标签1")->font().pixelSize(), 35);
    EXPECT_EQ(Control<QLabel>("标签1")->font().weight(), QFont::Bold);
    EXPECT_TRUE(Control<QLabel>("标签2")->isHidden());
    auto* text = Control<QPlainTextEdit>("编辑框1");
    EXPECT_EQ(text->geometry(), QRect(208, 47, 699, 608));
    EXPECT_TRUE(text->isReadOnly());
    EXPECT_EQ(text->palette().color(QPalette::Base), QColor(233, 250, 255));
    EXPECT_EQ(text->font().pointSize(), 14);
    EXPECT_EQ(Control<QPushButton>("按钮4")->font().pixelSize(), 21);
    EXPECT_EQ(Control<QStatusBar>("状态条1")->geometry(), QRect(0, 690, 906, 20));
    // There are three columns, and column 2 has width 0. Other tests still read the link from it
    // through CellText(row, 2), so it is present but takes no room on screen.
    ASSERT_EQ(List()->ColumnCount(), 3);
    EXPECT_EQ(List()->ColumnTitle(1), Gbk("章节名"));
    EXPECT_EQ(List()->columnWidth(0), 35);
    EXPECT_EQ(List()->columnWidth(1), 150);
    EXPECT_EQ(List()->columnWidth(2), 0);

    // The text box and the list take the extra room; the buttons below keep to the edge.
    reader->show();
    // Growing by 100 each way changes the text box from 699 by 608 to 799 by 708. The list height
    // goes from 664 to 764, and the bottom buttons move from y 655 to 755.
    reader->resize(1006, 810);
    EXPECT_EQ(text->geometry(), QRect(208, 47, 799, 708));
    EXPECT_EQ(List()->geometry(), QRect(0, 25, 208, 764));
    EXPECT_EQ(Control<QPushButton>("按钮6")->y(), 755);
    for (const char* name : {"按钮5", "按钮4", "设置按钮"}) {
        // Looks up each button's starting x in places by name and expects it to have moved right
        // by 100. For example, 按钮5 goes from 822 to 922 and 设置按钮 from 783 to 883.
        EXPECT_EQ(Control<QPushButton>(name)->x(), std::find_if(
                                                       std::begin(places), std::end(places),
                                                       [&](const Place& p) {
                                                           return std::string_view(p.name) == name;
                                                       })->place.x() +
                                                       100)
            << name;
    }
}

// The first chapter mixes upper-case tags, a closing br tag and loose trailing text. The expected
// shown text at the end pins down how each of these is rendered.
TEST_F(ReaderTest, OpeningABookListsItsChaptersAndShowsTheFirst) {
    std::vector<TestChapter> chapters = NumberedChapters(4);
    chapters[0].content = "<P>第一段</P><p>第二段</br></p>COMe";
    ServeGbkBook(site, "/book/1/", chapters);
    OpenAndSettle("/book/1/");

    EXPECT_EQ(Numbers(), kOneToFour);
    EXPECT_EQ(Utf8(List()->CellText(1, 1)), "第2章");
    EXPECT_EQ(List()->CellText(1, 2), "/book/1/2.html") << "the link as written";
    EXPECT_EQ(List()->SelectedRow(), 0);
    // The row label holds the index of the current row. Later tests show it reads "-1" when no
    // chapter is current.
    EXPECT_EQ(RowLabel(), "0");
    EXPECT_EQ(OrderButton()->text(), QStringLiteral("倒序"));
    EXPECT_EQ(List()->HeaderImageOf(0), HeaderImage::kUpTriangle);
    EXPECT_EQ(Title(), QStringLiteral("第1章"));
    EXPECT_EQ(ShownText(), QStringLiteral("\n第一段\n\n第二段\ne"));
    EXPECT_EQ(site.RequestCount("/book/1/0.html"), 0) << "links before 正文 are not listed";
}

TEST_F(ReaderTest, EveryBookOpensAtChapterOneInChapterOrder) {
    ServeGbkBook(site, "/book/1/", NumberedChapters(4));
    ServeGbkBook(site, "/book/2/", NumberedChapters(3));
    OpenAndSettle("/book/1/");
    // Left reversed: the next book still opens in chapter order.
    OrderButton()->click();
    ASSERT_EQ(Numbers(), kFourToOne);
    OpenAndSettle("/book/2/", "第二本");

    EXPECT_EQ(reader->windowTitle(), QStringLiteral("第二本"));
    EXPECT_EQ(Utf8(reader->BookOnScreen()->title), "第二本");
    EXPECT_EQ(reader->BookOnScreen()->chapters.size(), 3U);
    EXPECT_EQ(Numbers(), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(OrderButton()->text(), QStringLiteral("倒序"));
    EXPECT_EQ(List()->HeaderImageOf(0), HeaderImage::kUpTriangle);
    EXPECT_EQ(RowLabel(), "0");
    EXPECT_EQ(reader->CurrentChapter(), 0);
    EXPECT_EQ(Title(), QStringLiteral("第1章"));
    EXPECT_EQ(ShownText(), QStringLiteral("\n第1章的正文。\n"));
}

// Both the old book's chapter 3 and the new book's index are held. This keeps two loads in flight
// at the moment the second book opens, so the window can be seen cleared before either one
// answers.
TEST_F(ReaderTest, OpeningABookClearsThePreviousOneAndItsLateChapter) {
    ServeGbkBook(site, "/book/1/", NumberedChapters(3));
    ServeGbkBook(site, "/book/2/", NumberedChapters(2));
    OpenAndSettle("/book/1/");
    site.Hold("/book/1/3.html");
    site.Hold("/book/2/");
    DoubleClickRow(2);
    // Waits until the chapter request has reached the site, so the old book's load is really under
    // way when the new book opens.
    ASSERT_TRUE(WaitUntil([&] { return site.RequestCount("/book/1/3.html") == 1; }));
    OpenBook("/book/2/", "第二本");

    // At once: the new title, and nothing of the book before.
    EXPECT_EQ(reader->windowTitle(), QStringLiteral("第二本"));
    EXPECT_EQ(List()->RowCount(), 0);
    EXPECT_EQ(Title(), QString());
    EXPECT_EQ(ShownText(), QString());
    EXPECT_EQ(RowLabel(), "-1");
    EXPECT_EQ(reader->CurrentChapter(), -1);
    EXPECT_TRUE(reader->BookOnScreen()->chapters.empty());
    EXPECT_FALSE(TextBusy());
    EXPECT_EQ(Status(), QStringLiteral("正在打开 第二本"));

    // The old book's chapter arrives late and is dropped.
    site.Release("/book/1/3.html");
    // Once only one worker is left, the old chapter's worker has ended and the held index load is
    // the one still running. The empty title and text show the late result was dropped.
    ASSERT_TRUE(WaitUntil([] { return RunningWorkerCount() == 1; }));
    EXPECT_EQ(Title(), QString());
    EXPECT_EQ(ShownText(), QString());
    // Lets the second book's index through; after settling, its two chapters are listed and its
    // first chapter is shown.
    site.Release();
    Settle();
    EXPECT_EQ(Title(), QStringLiteral("第1章"));
    EXPECT_EQ(Numbers(), (std::vector<std::string>{"1", "2"}));
}

// The book is built by hand and its rows are fed in two batches, so the order can be changed while
// the list is only half filled.
TEST_F(ReaderTest, AListThatGoesInOverSeveralStepsTakesTheOrderAskedForMeanwhile) {
    ServeGbkBook(site, "/book/1/", NumberedChapters(4));
    reader->ShowBook(Gbk("斗破苍穹"));
    Book book;
    book.title = Gbk("斗破苍穹");
    for (int i = 1; i <= 4; ++i) {
        const std::string link = site.Base() + "/book/1/" + std::to_string(i) + ".html";
        book.chapters.push_back({Gbk("第" + std::to_string(i) + "章"), link, link});
    }
    // ChapterRows turns the book into list rows. The first two rows go in before the order button
    // is clicked and the other two after it.
    std::vector<ListRow> rows = ReaderWindow::ChapterRows(book);
    std::vector<ListRow> rest(std::make_move_iterator(rows.begin() + 2),
                              std::make_move_iterator(rows.end()));
    rows.resize(2);
    reader->BeginBookChapters(std::move(book), ChapterListing::kOpen);
    reader->AppendChapterRows(std::move(rows));
    // A click in the middle of the listing flips the button to 正序. The rows appended afterwards
    // must still join in reversed order.
    OrderButton()->click();
    EXPECT_EQ(OrderButton()->text(), QStringLiteral("正序"));
    reader->AppendChapterRows(std::move(rest));
    reader->EndBookChapters();
    Settle();
    EXPECT_EQ(Numbers(), (std::vector<std::string>{"4", "3", "2", "1"}));
    EXPECT_EQ(Title(), QStringLiteral("第1章"));
    // In the reversed four-row list, chapter 1 (index 0) sits at row 4 - 1 - 0 = 3. It is both the
    // current row and the selected row.
    EXPECT_EQ(RowLabel(), "3");
    EXPECT_EQ(List()->SelectedRow(), 3);
}

TEST_F(ReaderTest, AnyHeaderClickReversesTheListAndTheButtonFollows) {
    ServeGbkBook(site, "/book/1/", NumberedChapters(4));
    OpenAndSettle("/book/1/");
    QHeaderView* header = List()->header();
    for (int column : {1, 0}) {
        // Clicks 5 pixels inside the section's left edge, halfway down the header, so the click
        // lands on the intended column whatever its width. Column 1 reverses the list and column 0
        // then restores it.
        const QPoint at(header->sectionViewportPosition(column) + 5, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
        EXPECT_EQ(Numbers(), column == 1 ? kFourToOne : kOneToFour) << column;
        EXPECT_EQ(OrderButton()->text(),
                  column == 1 ? QStringLiteral("正序") : QStringLiteral("倒序"));
    }
    // The selection travels with its row; the current row is left as it was.
    EXPECT_EQ(List()->SelectedRow(), 0);
    EXPECT_EQ(RowLabel(), "0");
}

TEST_F(ReaderTest, ReversingTheListKeepsTheChapterReadCurrent) {
    ServeGbkBook(site, "/book/1/", NumberedChapters(10));
    OpenAndSettle("/book/1/");
    DoubleClickRow(2);
    Settle();
    ASSERT_EQ(Title(), QStringLiteral("第3章"));
    // Another row clicked once, not opened, does not become current.
    List()->SelectRow(5);
    QHeaderView* header = List()->header();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(0) + 5, header->height() / 2));
    // Reversing ten chapters puts "10" in row 0. Chapter 3 (index 2) moves to row 10 - 1 - 2 = 7,
    // and the current chapter index stays 2.
    EXPECT_EQ(List()->CellText(0, 0), "10");
    EXPECT_EQ(RowLabel(), "7") << "chapter 3 from the bottom";
    EXPECT_EQ(reader->CurrentChapter(), 2);
    // The next chapter after index 2 is index 3. In the reversed list it sits at row 10 - 1 - 3 =
    // 6, which becomes both current and selected.
    QTest::mouseClick(Button("下一章"), Qt::LeftButton);
    Settle();
    EXPECT_EQ(Title(), QStringLiteral("第4章"));
    EXPECT_EQ(RowLabel(), "6");
    EXPECT_EQ(List()->SelectedRow(), 6);
}

TEST_F(ReaderTest, ADoubleClickLoadsTheSelectedChapterOnly) {
    ServeGbkBook(site, "/book/1/", NumberedChapters(4));
    OpenAndSettle("/book/1/");
    DoubleClickRow(2);
    Settle();
    EXPECT_EQ(RowLabel(), "2");
    EXPECT_EQ(Title(), QStringLiteral("第3章"));
    EXPECT_EQ(ShownText(), QStringLiteral("\n第3章的正文。\n"));

    // Enter on a row opens it as well.
    List()->setFocus();
    List()->SelectRow(1);
    QTest::keyClick(List(), Qt::Key_Return);
    Settle();
    EXPECT_EQ(Title(), QStringLiteral("第2章"));

    // With no row selected, a double-click on empty space well below the four rows must start no
    // request. The current row stays at 1, from the chapter opened with Enter.
    List()->SelectRow(-1);
    // Counts every request so far, so any fetch at all would show as growth.
    const int requests = static_cast<int>(site.Requests().size());
    QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {}, QPoint(100, 600));
    Settle();
    EXPECT_EQ(static_cast<int>(site.Requests().size()), requests);
    EXPECT_EQ(RowLabel(), "1");
}

// One page has the 正文 marker but no chapter links. The other has a chapter link but no marker, and
// links before the marker are not listed. Both must give the same notice and leave an empty list.
TEST_F(ReaderTest, ABookWithoutChaptersEmptiesTheListAndSaysSo) {
    ServeGbkBook(site, "/book/1/", NumberedChapters(2));
    site.SetPage("/empty/", Gbk("<html>正文<p>暂无章节</p></html>"));
    site.SetPage("/unmarked/", Gbk("<html><dd><a href=\"1.html\">第1章</a></dd></html>"));
    OpenAndSettle("/book/1/");
    for (const char* path : {"/empty/", "/unmarked/"}) {
        OpenBook(path);
        ExpectNotice("未找到内容，请重试或更换关键词", "信息：", QMessageBox::Critical);
        Settle();
        EXPECT_EQ(List()->RowCount(), 0) << path;
        EXPECT_EQ(RowLabel(), "-1");
        EXPECT_EQ(Title(), QString());
        EXPECT_EQ(reader->windowTitle(), QStringLiteral("斗破苍穹"));
        // The address asked for is still recorded on the book, even though it gave no chapters.
        EXPECT_EQ(reader->BookOnScreen()->indexAddress, site.Base() + path);
    }
}

// The cases are a refused connection, a 404 from a named site, and a 404 with no site name. The
// expected case comment says a missing name is replaced by the host.
TEST_F(ReaderTest, AnIndexThatCannotBeFetchedSaysWhyAndLeavesTheBookWithoutChapters) {
    ServeGbkBook(site, "/book/1/", NumberedChapters(3));
    OpenAndSettle("/book/1/");
    struct Case {
        const char* siteName;
        std::string address;
    };
    const Case cases[] = {
        {"资源站1", RefusingAddress()},
        {"资源站2", site.Base() + "/missing/"},  // 404
        {"", site.Base() + "/missing/"},         // a book from no named site: its host
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        // siteNameUtf8 is the global name that failure messages begin with.
        siteNameUtf8 = c.siteName;
        // FailureMessage fetches the address itself to build the expected text. The test therefore
        // compares against the same wording the reader shows, whatever the failure was.
        const std::string message = FailureMessage(c.address);
        OpenBookAt(c.address, "坏书");
        ExpectNotice(message.c_str(), "信息：", QMessageBox::Critical);
        Settle();
        EXPECT_EQ(Status(), QString::fromStdString(message));
        EXPECT_FALSE(ListBusy());
        // Nothing of the book shown before is left to pass for this one.
        EXPECT_EQ(reader->windowTitle(), QStringLiteral("坏书"));
        EXPECT_EQ(List()->RowCount(), 0);
        EXPECT_EQ(RowLabel(), "-1");
        EXPECT_EQ(Title(), QString());
        EXPECT_EQ(ShownText(), QString());
    }
    // Pins the wording: a refused connection starts with 无法连接, and a 404 reads as the site name
    // followed by 返回错误 404.
    EXPECT_TRUE(FailureMessage(RefusingAddress()).starts_with("无法连接"));
    siteNameUtf8 = "资源站2";
    EXPECT_EQ(FailureMessage(site.Base() + "/missing/"), "资源站2 返回错误 404");
}

TEST_F(ReaderTest, AChapterThatCannotBeFetchedSaysWhyAndKeepsTheTextShown) {
    siteNameUtf8 = "资源站1";
    ServeGbkBook(site, "/book/1/", NumberedChapters(3));
    site.RemovePage("/book/1/2.html");
    OpenAndSettle("/book/1/");
    // FailureMessage's own fetch is the first of the three requests for chapter 2 counted below.
    const std::string message = FailureMessage(site.Base() + "/book/1/2.html");
    EXPECT_EQ(message, "资源站1 返回错误 404");

    DoubleClickRow(1);
    ExpectNotice(message.c_str(), "信息：", QMessageBox::Critical);
    Settle();
    EXPECT_EQ(Status(), QString::fromStdString(message));
    EXPECT_FALSE(TextBusy());
    EXPECT_EQ(Title(), QStringLiteral("第1章"));
    EXPECT_EQ(ShownText(), QStringLiteral("\n第1章的正文。\n"));
    // The chapter shown stays the current one, so "下一章" asks for the missing one again.
    EXPECT_EQ(RowLabel(), "0");
    EXPECT_EQ(List()->SelectedRow(), 0);
    QTest::mouseClick(Button("下一章"), Qt::LeftButton);
    ExpectNotice(message.c_str(), "信息：", QMessageBox::Critical);
    Settle();
    // Asked for three times: the expected message, the double-click and "下一章".
    EXPECT_EQ(site.RequestCount("/book/1/2.html"), 3);
    EXPECT_EQ(RowLabel(), "0");

    // An overtaken load that fails says nothing: the latest one owns the window.
    site.Hold("/book/1/2.html");
    DoubleClickRow(1);
    // Four requests means the three earlier ones plus this one. The held request has therefore
    // reached the site before the next double-click overtakes it.
    ASSERT_TRUE(WaitUntil([&] { return site.RequestCount("/book/1/2.html") == 4; }));
    DoubleClickRow(2);
    ASSERT_TRUE(WaitUntil([&] { return Title() == QStringLiteral("第3章"); }));
    site.Release();
    Settle();
    // No message box and an empty status show the overtaken load failed without reporting.
    EXPECT_TRUE(OpenMessageBoxes().empty());
    EXPECT_EQ(Status(), QString());
    EXPECT_EQ(ShownText(), QStringLiteral("\n第3章的正文。\n"));
}

TEST_F(ReaderTest, LoadsShowThatTheyAreBusyUntilTheyEnd) {
    ServeGbkBook(site, "/book/1/", NumberedChapters(3));
    // Kept so the test can check that the text box's cursor shape comes back once the busy state
    // ends.
    const QCursor textCursor = TextBox()->viewport()->cursor();

    // An index load, then the chapter load it starts.
    site.Hold("/book/1/");
    site.Hold("/book/1/1.html");
    OpenBook("/book/1/");
    EXPECT_EQ(Status(), QStringLiteral("正在打开 斗破苍穹"));
    EXPECT_TRUE(ListBusy());
    EXPECT_FALSE(TextBusy());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "no input is blocked";
    site.Release("/book/1/");
    // The arriving index starts the load of chapter 1. Once that request is seen, the busy state
    // has passed from the list to the text.
    ASSERT_TRUE(WaitUntil([&] { return site.RequestCount("/book/1/1.html") == 1; }));
    EXPECT_FALSE(ListBusy());
    EXPECT_TRUE(TextBusy());
    EXPECT_EQ(Status(), QStringLiteral("正在加载 第1章"));
    site.Release();
    Settle();
    EXPECT_FALSE(TextBusy());
    EXPECT_EQ(TextBox()->viewport()->cursor().shape(), textCursor.shape());
    EXPECT_EQ(Status(), QString());

    // A chapter load replaced by a newer one: the newer one owns the state.
    site.Hold("/book/1/2.html");
    site.Hold("/book/1/3.html");
    DoubleClickRow(1);
    EXPECT_EQ(Status(), QStringLiteral("正在加载 第2章"));
    ASSERT_TRUE(WaitUntil([&] { return site.RequestCount("/book/1/2.html") == 1; }));
    DoubleClickRow(2);
    EXPECT_EQ(Status(), QStringLiteral("正在加载 第3章"));
    site.Release("/book/1/2.html");
    // The single running worker left is the held load of chapter 3.
    ASSERT_TRUE(WaitUntil([] { return RunningWorkerCount() == 1; }));
    EXPECT_TRUE(TextBusy()) << "the overtaken load ended, the newer one goes on";
    EXPECT_EQ(Status(), QStringLiteral("正在加载 第3章"));
    site.Release();
    Settle();
    EXPECT_FALSE(TextBusy());
    EXPECT_EQ(Title(), QStringLiteral("第3章"));

    // A failed index load ends its busy state as well (the box is checked elsewhere).
    OpenBook("/missing/");
    EXPECT_TRUE(ListBusy());
    ASSERT_TRUE(WaitUntil([] { return OpenMessageBoxes().size() == 1; }));
    EXPECT_FALSE(ListBusy());
    EXPECT_EQ(Status(), QStringLiteral("127.0.0.1 返回错误 404"));
}

// A load whose worker throws ends as any failed load does, if it is still the latest.
TEST_F(ReaderTest, ALoadWhoseWorkerThrowsEndsItsBusyState) {
    // The failure report reaches the window through this reference, as a real load's report would.
    const GuiRef<ReaderWindow> ref(*reader);
    const auto throwing = [] { throw std::runtime_error("boom"); };
    // Stderr is captured so the worker's failure log can be checked at the end.
    testing::internal::CaptureStderr();

    // Two numbers are started in turn, so overtaken is already superseded by latest. Only a report
    // carrying latest may end the busy state.
    const int overtaken = reader->ChapterLoads().Start();
    const int latest = reader->ChapterLoads().Start();
    reader->BeginLoad(ReaderLoad::kChapter, QStringLiteral("正在加载 第1章"));
    StartWorker("loading a chapter", throwing,
                LoadFailureReport(ref, ReaderLoad::kChapter, overtaken));
    Settle();
    EXPECT_TRUE(TextBusy()) << "an overtaken load leaves the state to the latest";
    StartWorker("loading a chapter", throwing,
                LoadFailureReport(ref, ReaderLoad::kChapter, latest));
    Settle();
    EXPECT_FALSE(TextBusy());
    // The status is the chapter failure prefix followed by the exception's message.
    EXPECT_EQ(Status(), QStringLiteral("加载章节失败：boom"));

    reader->BeginLoad(ReaderLoad::kIndex, QStringLiteral("正在打开 斗破苍穹"));
    StartWorker("loading a chapter index", throwing,
                LoadFailureReport(ref, ReaderLoad::kIndex, reader->IndexLoads().Start()));
    Settle();
    EXPECT_FALSE(ListBusy());
    EXPECT_EQ(Status(), QStringLiteral("打开书失败：boom"));

    const std::string logged = testing::internal::GetCapturedStderr();
    // The worker's label and the exception message are written to stderr together.
    EXPECT_NE(logged.find("loading a chapter index: boom"), std::string::npos) << logged;
}

// The chapter text scrolled by keys, wherever the focus is but in the chapter list.
TEST_F(ReaderTest, PagingKeysScrollTheTextOutsideTheChapterList) {
    std::vector<TestChapter> chapters = NumberedChapters(40);
    // Three hundred paragraphs make chapter 1 long enough that the scroll range exceeds three
    // pages, as asserted below. Two pages down and one up then have room.
    for (int i = 0; i < 300; ++i) {
        chapters[0].content += "<p>长夜漫漫，灯下读书。</p>";
    }
    ServeGbkBook(site, "/book/1/", chapters);
    reader->show();
    reader->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(reader.get()));
    OpenAndSettle("/book/1/");
    ASSERT_EQ(Title(), QStringLiteral("第1章"));
    QScrollBar* bar = TextBox()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 3 * bar->pageStep());

    struct Where {
        const char* name;
        QWidget* focus;
    };
    const Where places[] = {
        {"返回主程序", Button("返回主程序")},  // Space would press it
        {"上一章", Button("上一章")},
        {"text box", TextBox()},
        {"window", reader.get()},
    };
    for (const Where& w : places) {
        SCOPED_TRACE(w.name);
        w.focus->setFocus();
        bar->setValue(0);
        // A page is a screen less one line.
        const int page = bar->pageStep() - 1;
        QTest::keyClick(w.focus, Qt::Key_PageDown);
        EXPECT_EQ(bar->value(), page);
        // Space pages down as PageDown does, even when a button has the focus.
        QTest::keyClick(w.focus, Qt::Key_Space);
        EXPECT_EQ(bar->value(), 2 * page);
        QTest::keyClick(w.focus, Qt::Key_PageUp);
        EXPECT_EQ(bar->value(), page);
        QTest::keyClick(w.focus, Qt::Key_End, Qt::ControlModifier);
        EXPECT_EQ(bar->value(), bar->maximum());
        QTest::keyClick(w.focus, Qt::Key_Home, Qt::ControlModifier);
        EXPECT_EQ(bar->value(), 0);
        EXPECT_TRUE(reader->isVisible());
        EXPECT_EQ(Title(), QStringLiteral("第1章"));
    }
    EXPECT_EQ(RunningWorkerCount(), 0) << "no key turned the page";

    // In the chapter list the keys keep their meaning for the list.
    List()->setFocus();
    // Puts the list's current index on row 0, so PageDown and Ctrl+End move it. It ends on row 39,
    // the last of the forty chapters, while the text stays at the top.
    List()->setCurrentIndex(List()->model()->index(0, 0));
    QTest::keyClick(List(), Qt::Key_PageDown);
    QTest::keyClick(List(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(List()->currentIndex().row(), 39);
}

TEST_F(ReaderTest, RelativeLinksAndUtf8PagesReadAsTheSiteMeantThem) {
    std::vector<TestChapter> chapters = NumberedChapters(2);
    // € and © have no GBK form, 𪚥 and 😀 are beyond the basic plane: GB18030 carries them.
    chapters[0].content = "<p>繁體與簡体，€ 和 ©，𪚥😀</p>";
    ServeUtf8Book(site, "/utf8/", chapters);
    OpenAndSettle("/utf8/", "统一码");
    EXPECT_EQ(Utf8(List()->CellText(0, 1)), "第1章");
    EXPECT_EQ(ShownText(), QStringLiteral("\n繁體與簡体，€ 和 ©，𪚥😀\n"));

    // With relative links the index writes links such as "1.html". The list and the book keep the
    // link as written, while the address is resolved against the index address.
    ServeGbkBook(site, "/rel/", NumberedChapters(3), /*relativeLinks=*/true);
    OpenAndSettle("/rel/");
    EXPECT_EQ(List()->CellText(0, 2), "1.html");
    EXPECT_EQ(reader->BookOnScreen()->chapters[0].link, "1.html");
    EXPECT_EQ(reader->BookOnScreen()->chapters[0].address, site.Base() + "/rel/1.html");
    EXPECT_EQ(ShownText(), QStringLiteral("\n第1章的正文。\n"));
    EXPECT_EQ(site.RequestCount("/rel/1.html"), 1);
}

TEST_F(ReaderTest, TheLatestLoadWinsAndTheTitleNamesTheTextShown) {
    ServeGbkBook(site, "/book/1/", NumberedChapters(4));
    ServeGbkBook(site, "/slow/", NumberedChapters(2));
    OpenAndSettle("/book/1/");

    // A slow chapter overtaken by another: the later one stays.
    site.Hold("/book/1/2.html");
    DoubleClickRow(1);
    ASSERT_TRUE(WaitUntil([&] { return site.RequestCount("/book/1/2.html") == 1; }));
    DoubleClickRow(3);
    // Waits for chapter 4 to show before releasing chapter 2, so the older load finishes last and
    // must be dropped.
    ASSERT_TRUE(WaitUntil([&] { return Title() == QStringLiteral("第4章"); }));
    site.Release();
    Settle();
    EXPECT_EQ(Title(), QStringLiteral("第4章"));
    EXPECT_EQ(ShownText(), QStringLiteral("\n第4章的正文。\n"));

    // A slow index overtaken by another book: the later book stays.
    site.Hold("/slow/");
    OpenBook("/slow/");
    ASSERT_TRUE(WaitUntil([&] { return site.RequestCount("/slow/") == 1; }));
    OpenBook("/book/1/");
    site.Release();
    Settle();
    EXPECT_EQ(List()->RowCount(), 4);
    // Neither chapter of the slow book is requested. Its index answered after /book/1/ was opened
    // and was dropped before any chapter load started.
    EXPECT_EQ(site.RequestCount("/slow/1.html") + site.RequestCount("/slow/2.html"), 0);
}

TEST_F(ReaderTest, AResumePlaceOpensItsChapterScrolledToItsLine) {
    std::vector<TestChapter> chapters = NumberedChapters(5);
    for (int i = 1; i <= 300; ++i) {
        chapters[2].content += "<p>第" + std::to_string(i) + "段，灯下读书。</p>";
    }
    ServeGbkBook(site, "/book/1/", chapters);
    ServeGbkBook(site, "/book/2/", NumberedChapters(5));
    QSignalSpy shown(reader.get(), &ReaderWindow::chapterShown);
    QSignalSpy moved(reader.get(), &ReaderWindow::readingMoved);
    // Opens a book the way a resume does: show the book, set the place as a link and a character
    // offset into the shown text, set the global index address, start the index load, then settle.
    const auto openAt = [&](const char* path, const Text& link, qint64 offset) {
        reader->ShowBook(Gbk("斗破苍穹"));
        reader->SetResumePlace(link, offset);
        BookIndexUrl.Set(site.Base() + path);
        StartLoadChapterIndex(*reader);
        Settle();
    };

    // The place is two characters into the line of paragraph 150.
    const QString line = QStringLiteral("第150段");
    // The first open, at offset 0, finds where the line starts in the shown text. The second
    // reopens two characters into that line.
    openAt("/book/1/", "/book/1/3.html", 0);
    const qint64 lineStart = ShownText().indexOf(line);
    ASSERT_GT(lineStart, 0);
    openAt("/book/1/", "/book/1/3.html", lineStart + 2);
    EXPECT_EQ(Title(), QStringLiteral("第3章"));
    EXPECT_EQ(reader->CurrentChapter(), 2);
    EXPECT_EQ(RowLabel(), "2");
    EXPECT_EQ(List()->SelectedRow(), 2);
    // The resume place opens chapter 3 directly, so chapter 1 is never fetched.
    EXPECT_EQ(site.RequestCount("/book/1/1.html"), 0);
    // The first visible offset is lineStart, not lineStart + 2. The view scrolls to the start of
    // the line that holds the offset.
    EXPECT_EQ(reader->FirstVisibleOffset(), lineStart);
    EXPECT_GT(TextBox()->verticalScrollBar()->value(), 0);
    ASSERT_GE(shown.size(), 1);
    EXPECT_EQ(shown.back().at(0).toInt(), 2);
    EXPECT_GE(moved.size(), 1);

    // Used once: the chapter opened again starts at its top.
    DoubleClickRow(1);
    Settle();
    DoubleClickRow(2);
    Settle();
    EXPECT_EQ(reader->FirstVisibleOffset(), 0);

    // A link the book does not list opens chapter 1; another book forgets the place.
    openAt("/book/1/", "/book/1/9.html", 10);
    EXPECT_EQ(Title(), QStringLiteral("第1章"));
    // The place set here belongs to book 1. Opening book 2 in between means reopening book 1
    // starts at chapter 1 again.
    reader->SetResumePlace("/book/1/3.html", 10);
    OpenAndSettle("/book/2/", "第二本");
    OpenAndSettle("/book/1/");
    EXPECT_EQ(Title(), QStringLiteral("第1章"));
}

TEST_F(ReaderTest, AHugeChapterArrivesWhole) {
    std::vector<TestChapter> chapters = NumberedChapters(1);
    std::string paragraph = "<p>";
    for (int i = 0; i < 40; ++i) {
        paragraph += "长夜漫漫，灯下读书。";
    }
    paragraph += "</p>";
    chapters[0].content.clear();
    for (int i = 0; i < 1000; ++i) {
        chapters[0].content += paragraph;
    }
    ServeGbkBook(site, "/big/", chapters);
    OpenAndSettle("/big/");
    const QString text = ShownText();
    // 1,000 paragraphs of 400 characters, each between two line breaks.
    EXPECT_EQ(text.size(), 1000 * (400 + 2));
    EXPECT_TRUE(text.startsWith(QStringLiteral("\n长夜漫漫")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("灯下读书。\n")));
    EXPECT_EQ(Title(), QStringLiteral("第1章"));
}

TEST_F(ReaderTest, TypeSizeStepsByOnePointBetweenEightAndSeventyTwo) {
    reader->show();
    reader->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(reader.get()));
    EXPECT_EQ(reader->TypeSize(), 14);
    Button("A+")->click();
    EXPECT_EQ(reader->TypeSize(), 15);
    // Ctrl+Plus steps up the same way A+ does.
    QTest::keyClick(reader.get(), Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_EQ(reader->TypeSize(), 16);
    // Ctrl+Minus and A- each take one point off, so 16 becomes 14.
    QTest::keyClick(reader.get(), Qt::Key_Minus, Qt::ControlModifier);
    Button("A-")->click();
    EXPECT_EQ(reader->TypeSize(), 14);
    // Twenty steps down from 14 would reach -6, but the size stops at 8. Seventy steps up from 8
    // would reach 78, but it stops at 72.
    for (int i = 0; i < 20; ++i) {
        Button("A-")->click();
    }
    EXPECT_EQ(reader->TypeSize(), 8);
    for (int i = 0; i < 70; ++i) {
        QTest::keyClick(reader.get(), Qt::Key_Plus, Qt::ControlModifier);
    }
    EXPECT_EQ(reader->TypeSize(), 72);
    // The chapter's title keeps its size.
    EXPECT_EQ(Control<QLabel>("标签1")->font().pixelSize(), 35);
}

TEST_F(ReaderTest, TheCloseBoxAndTheBackButtonReturnToTheOwner) {
    ServeGbkBook(site, "/book/1/", NumberedChapters(2));
    site.Hold("/book/1/1.html");
    OpenBook("/book/1/");
    owner->hide();
    ASSERT_TRUE(WaitUntil([&] { return site.RequestCount("/book/1/1.html") == 1; }));
    // close() returns false because the close is refused. The reader is hidden instead and its
    // owner shown.
    EXPECT_FALSE(reader->close());
    EXPECT_FALSE(reader->isVisible());
    EXPECT_TRUE(owner->isVisible());
    // The load still completes into the hidden window.
    site.Release();
    Settle();
    EXPECT_EQ(Title(), QStringLiteral("第1章"));

    reader->show();
    owner->hide();
    Button("返回主程序")->click();
    EXPECT_FALSE(reader->isVisible());
    EXPECT_TRUE(owner->isVisible());
    EXPECT_EQ(List()->RowCount(), 2);
}

TEST_F(ReaderTest, CacheAllNeedsChaptersAndALibrary) {
    // With no book open, the status says there are no chapters to cache.
    Button("全部缓存")->click();
    EXPECT_EQ(Status(), QStringLiteral("没有可缓存的章节"));
    ServeGbkBook(site, "/book/1/", NumberedChapters(2));
    OpenAndSettle("/book/1/");
    Button("全部缓存")->click();
    // Even with chapters listed, this run has no library. The only sign is the status line: no box
    // opens and no chapter is fetched.
    EXPECT_EQ(Status(), QStringLiteral("本次运行没有书库，无法缓存"));
    EXPECT_TRUE(OpenMessageBoxes().empty());
    EXPECT_EQ(site.RequestCount("/book/1/2.html"), 0);
}

}  // namespace
}  // namespace moying::test
