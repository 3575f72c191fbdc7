/*
 * Tests the search half of the search window: the reader of the site's result table, then whole
 * searches driven through the window's controls against the fixture's test site. Each window test
 * first sets the site's search page for a keyword, then types, clicks and waits before checking
 * the list, message boxes and status text. kThreeRows holds what the list must show for the
 * three-row fixture page, and LongResultPage builds larger tables in the same layout. Later tests
 * hold and release the site's answers so that only the newest search may reach the list, and
 * OpenBookTest hands a selected row to the reader.
 */
#include "app/book_search.h"

#include <gtest/gtest.h>

#include <QScrollBar>
#include <string>

#include "app/search_window_fixture.h"
#include "reader/reader_window.h"
#include "text/text_primitives.h"

namespace moying::test {
namespace {

// Index 0 is the list's running number, which ResultRows does not produce, so the parser's cell c
// is compared with entry c + 1; indexes 2 and 5 are the book and chapter addresses the list keeps
// in zero-width columns.
const std::vector<std::vector<std::string>> kThreeRows = {
    {"1", "斗破苍穹", "/book/1/", "天蚕土豆", "第一千六百二十三章 结束", "/book/1/1648.html",
     "13-07-01", "5300K", "完成"},
    {"2", "斗破之无上之境", "/book/2/", "一叶知秋", "第五百章 新生", "/book/2/2001.html",
     "21-03-15", "1210K", "连载"},
    {"3", "斗破乾坤", "/book/3/", "北辰", "第七十七章 雷", "/book/3/77.html", "22-11-30", "310K",
     "连载"},
};

// A page of the site's result table with count rows; book i is "Book i" at "/book/i/".
std::string LongResultPage(int count) {
    // Every line ends in CR LF and keeps the site's indents (four spaces, a tab before the fourth
    // cell), since ResultTablePattern matches only that layout; a page with bare line feeds yields
    // no rows.
    std::string page = "<table class=\"grid\">\r\n";
    // Rows are numbered from 1 so any row can be checked: list row index 2999 must show number
    // 3000 and title "Book 3000".
    for (int i = 1; i <= count; ++i) {
        const std::string n = std::to_string(i);
        page += "  <tr>\r\n    <td class=\"odd\"><a href=\"/book/" + n + "/\">Book " + n +
                "</a></td>\r\n    <td class=\"even\"><a href=\"/book/" + n +
                "/1.html\" target=\"_blank\">one</a></td>\r\n"
                "    <td class=\"odd\">author</td>\r\n"
                "\t<td class=\"even\">1K</td>\r\n"
                "    <td class=\"odd\" align=\"center\">24-01-01</td>\r\n"
                "    <td class=\"even\" align=\"center\">done</td>\r\n  </tr>\r\n";
    }
    return page + "</table>\r\n";
}

// The size pins the whole pattern, indents and separators included, so the third and fifth lines,
// which are not compared one by one, still cannot change unnoticed.
TEST(ResultTablePattern, IsSixLinesJoinedByCrLfAndTheSitesIndents) {
    const Text& pattern = ResultTablePattern();
    EXPECT_EQ(pattern.size(), 272u);
    const std::vector<Text> lines = Split(pattern, "\r\n");
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], R"x(<td class="odd"><a href="(.*?)">(.*?)</a></td>)x");
    EXPECT_EQ(lines[1], R"x(    <td class="even"><a href="(.*?)" target="_blank">(.*?)</a></td>)x");
    EXPECT_EQ(lines[3], "\t<td class=\"even\">(.*?)</td>");
    EXPECT_EQ(lines[5], R"x(    <td class="even" align="center">(.*?)</td>)x");
}

TEST(ResultRows, TakeTheColumnsFromTheirGroups) {
    const std::vector<BookCells> rows = ResultRows(Fixture("search_three_rows.html"));
    ASSERT_EQ(rows.size(), 3u);
    for (size_t r = 0; r < rows.size(); ++r) {
        for (size_t c = 0; c < rows[r].size(); ++c) {
            EXPECT_EQ(Utf8(rows[r][c]), kThreeRows[r][c + 1]) << r << "," << c;
        }
    }
    // Rows whose lines end in a bare line feed are not the site's table.
    EXPECT_TRUE(ResultRows(Fixture("search_lf_rows.html")).empty());
    EXPECT_TRUE(ResultRows("").empty());
}

TEST_F(SearchWindowTest, ASearchFillsTheNineColumnsFromTheSitesTable) {
    // Site pages are keyed by the GBK bytes the window sends, so the page is set under the
    // keyword's GBK form.
    site.SetSearchPage(Gbk("斗破"), Fixture("search_three_rows.html"));
    TypeKeyword("斗破");
    QTest::mouseClick(SearchButton(), Qt::LeftButton);
    Settle();
    // The keyword goes out as the program's own GBK text.
    EXPECT_EQ(site.Keywords(kSearchPath), std::vector<std::string>{Gbk("斗破")});
    EXPECT_TRUE(OpenMessageBoxes().empty());
    ASSERT_EQ(Results()->RowCount(), 3);
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(ResultRow(r), kThreeRows[static_cast<size_t>(r)]) << r;
    }
    // The address columns hold the addresses while out of sight.
    EXPECT_EQ(Results()->columnWidth(2), 0);
    EXPECT_EQ(Results()->CellText(2, 5), "/book/3/77.html");
}

// The first search leaves the view scrolled down; the second must come back with its first row on
// top, checked both by the row under the view's corner and by the scroll bar's value.
TEST_F(SearchWindowTest, ALongListIsNumberedThroughAndANewSearchStartsAtItsTop) {
    site.SetSearchPage("long", LongResultPage(3000));
    site.SetSearchPage("longer", LongResultPage(2500));
    Keyword()->setText(QStringLiteral("long"));
    SearchButton()->click();
    Settle();
    ASSERT_EQ(Results()->RowCount(), 3000);
    EXPECT_EQ(ResultRow(2000)[0], "2001");
    EXPECT_EQ(ResultRow(2999)[0], "3000");
    EXPECT_EQ(ResultRow(2999)[1], "Book 3000");
    Results()->scrollToBottom();
    // Proves the scroll moved, or the later check that row 0 is on top would pass without any
    // reset.
    ASSERT_GT(Results()->indexAt(QPoint(0, 0)).row(), 0);

    Keyword()->setText(QStringLiteral("longer"));
    SearchButton()->click();
    Settle();
    ASSERT_EQ(Results()->RowCount(), 2500);
    EXPECT_EQ(Results()->indexAt(QPoint(0, 0)).row(), 0);
    EXPECT_EQ(Results()->verticalScrollBar()->value(), 0);
}

TEST_F(SearchWindowTest, ASearchWithoutHitsEmptiesTheListAndSaysSo) {
    site.SetSearchPage(Gbk("斗破"), Fixture("search_three_rows.html"));
    site.SetSearchPage(Gbk("换行"), Fixture("search_lf_rows.html"));
    TypeKeyword("斗破");
    SearchButton()->click();
    Settle();
    ASSERT_EQ(Results()->RowCount(), 3);

    // The first keyword's page has rows ending in bare line feeds, so the pattern finds none; no
    // page was set for the second; both must empty the list and show the same message.
    for (const char* keyword : {"换行", "无此书"}) {
        Keyword()->setText(QString::fromUtf8(keyword));
        SearchButton()->click();
        ASSERT_TRUE(WaitUntil([] { return OpenMessageBoxes().size() == 1; })) << keyword;
        EXPECT_EQ(Results()->RowCount(), 0);
        QMessageBox* box = OpenMessageBoxes().front();
        EXPECT_EQ(box->text(), QStringLiteral("未找到内容，请重试或更换关键词"));
        EXPECT_EQ(box->windowTitle(), QStringLiteral("信息："));
        EXPECT_EQ(box->icon(), QMessageBox::Critical);
        EXPECT_EQ(box->parentWidget(), nullptr);
        // Qt's own words are Chinese too.
        EXPECT_EQ(box->button(QMessageBox::Ok)->text(), QStringLiteral("确定"));
        EXPECT_EQ(RunningWorkerCount(), 1) << "the search waits for its message";
        // Closing the box lets the waiting search end, so the next round again sees exactly one
        // box and one running worker.
        box->button(QMessageBox::Ok)->click();
        Settle();
    }
}

TEST_F(SearchWindowTest, AFailedSearchSaysWhyAndKeepsTheList) {
    site.SetSearchPage(Gbk("斗破"), Fixture("search_three_rows.html"));
    site.SetSearchPage(Gbk("坏"), "<html>Service Unavailable</html>", 503);
    // Nothing listens on port 1: site 2 refuses every connection.
    OpenWindow({site.Base(), "http://127.0.0.1:1", site.Base()});
    Keyword()->setText(QStringLiteral("斗破"));
    SearchButton()->click();
    Settle();
    ASSERT_EQ(Results()->RowCount(), 3);

    // Site 0 answers the second keyword with status 503 and site 1 cannot be reached; only the
    // first message is compared whole, since the unreachable site's may carry more after its
    // start.
    const struct {
        int site;
        const char* keyword;
        std::string message;  // the whole message, or how it begins
    } cases[] = {
        {0, "坏", "资源站1 返回错误 503"},
        {1, "斗破", "无法连接资源站2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        SiteList()->setCurrentIndex(c.site);
        // setCurrentIndex does not emit activated, which Qt sends only for the user's own choice,
        // so the test emits it to make the window switch sites.
        emit SiteList()->activated(c.site);
        Keyword()->setText(QString::fromUtf8(c.keyword));
        SearchButton()->click();
        ASSERT_TRUE(WaitUntil([] { return OpenMessageBoxes().size() == 1; }));
        QMessageBox* box = OpenMessageBoxes().front();
        const std::string text = box->text().toStdString();
        // rfind at position 0 returns 0 only when text begins with the expected message: a prefix
        // test.
        EXPECT_EQ(text.rfind(c.message, 0), 0u) << text;
        if (c.site == 0) {
            EXPECT_EQ(text, c.message);
        }
        EXPECT_EQ(box->icon(), QMessageBox::Critical);
        EXPECT_EQ(box->windowTitle(), QStringLiteral("信息："));
        EXPECT_EQ(box->parentWidget(), nullptr);
        // The same words go to the status bar, and the busy flag is already clear while the box is
        // still open.
        EXPECT_EQ(Status(), text);
        EXPECT_FALSE(window->IsSearchBusy());
        EXPECT_EQ(Results()->RowCount(), 3);
        EXPECT_EQ(ResultRow(0), kThreeRows[0]);
        EXPECT_EQ(RunningWorkerCount(), 1) << "the search waits for its message";
        box->button(QMessageBox::Ok)->click();
        Settle();
    }
}

// The older search is held at the site until the newer one has filled the list; its late answer
// must then be dropped.
TEST_F(SearchWindowTest, AnOlderSearchNeverReplacesTheNewerResults) {
    site.SetSearchPage(Gbk("斗破"), Fixture("search_three_rows.html"));
    site.SetSearchPage(Gbk("慢"), Fixture("search_one_row.html"));
    site.Hold(Gbk("慢"));
    Keyword()->setText(QStringLiteral("慢"));
    SearchButton()->click();
    // Waiting until the site has seen the held request makes sure the second search is the newer
    // one.
    ASSERT_TRUE(WaitUntil([&] { return site.Keywords(kSearchPath).size() == 1; }));
    Keyword()->setText(QStringLiteral("斗破"));
    SearchButton()->click();
    ASSERT_TRUE(WaitUntil([&] { return Results()->RowCount() == 3; }));

    site.Release();
    Settle();
    EXPECT_EQ(Results()->RowCount(), 3);
    EXPECT_EQ(ResultRow(0), kThreeRows[0]);

    // Nor does an overtaken search that found nothing show its message.
    site.Hold(Gbk("慢无"));
    Keyword()->setText(QStringLiteral("慢无"));
    SearchButton()->click();
    // The counts include every request the site has seen in this test: the held one, the first
    // finished search, the new held one, then the newer search.
    ASSERT_TRUE(WaitUntil([&] { return site.Keywords(kSearchPath).size() == 3; }));
    Keyword()->setText(QStringLiteral("斗破"));
    SearchButton()->click();
    ASSERT_TRUE(WaitUntil([&] { return site.Keywords(kSearchPath).size() == 4; }));
    site.Release();
    Settle();
    EXPECT_TRUE(OpenMessageBoxes().empty());
    EXPECT_EQ(Results()->RowCount(), 3);
}

// Adds a way to fill the list with the three fixture books before opening one.
class OpenBookTest : public SearchWindowTest {
protected:
    // Searches for the three books of the site's table.
    void ListThreeBooks() {
        site.SetSearchPage(Gbk("斗破"), Fixture("search_three_rows.html"));
        Keyword()->setText(QStringLiteral("斗破"));
        SearchButton()->click();
        Settle();
        ASSERT_EQ(Results()->RowCount(), 3);
    }
};

TEST_F(OpenBookTest, ADoubleClickOpensTheSelectedBookInTheReader) {
    ASSERT_NO_FATAL_FAILURE(ListThreeBooks());
    ReaderWindow* reader = window->Reader();

    // No row selected: nothing happens.
    Results()->clearSelection();
    QTest::mouseDClick(Results()->viewport(), Qt::LeftButton, {}, QPoint(300, 400));
    EXPECT_FALSE(reader->isVisible());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(BookIndexUrl.Get(), "");

    // One click selects the second row so the double-click has a selection to open; the point is
    // the centre of that row's first cell.
    const QPoint second = Results()->visualRect(Results()->model()->index(1, 0)).center();
    QTest::mouseClick(Results()->viewport(), Qt::LeftButton, {}, second);
    QTest::mouseDClick(Results()->viewport(), Qt::LeftButton, {}, second);
    EXPECT_TRUE(reader->isVisible());
    EXPECT_EQ(reader->windowTitle(), QStringLiteral("斗破之无上之境"));
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(BookIndexUrl.Get(), "/book/2/");
    // The test site serves no index page: the reader's index load ends in its own message.
    ASSERT_TRUE(SettleWorkers());

    // The reader's close box hides it and brings the search window back, rows unchanged.
    EXPECT_FALSE(reader->close());
    EXPECT_FALSE(reader->isVisible());
    EXPECT_TRUE(window->isVisible());
    // The reader is kept, not destroyed, so the same object serves the next book.
    EXPECT_EQ(window->Reader(), reader);
    EXPECT_EQ(Results()->RowCount(), 3);
}

TEST_F(OpenBookTest, EnterOnAResultRowOpensItsBook) {
    ASSERT_NO_FATAL_FAILURE(ListThreeBooks());
    ReaderWindow* reader = window->Reader();

    Results()->setFocus();
    Results()->clearSelection();
    QTest::keyClick(Results(), Qt::Key_Return);
    EXPECT_FALSE(reader->isVisible());

    Results()->SelectRow(2);
    QTest::keyClick(Results(), Qt::Key_Return);
    EXPECT_TRUE(reader->isVisible());
    EXPECT_EQ(reader->windowTitle(), QStringLiteral("斗破乾坤"));
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(BookIndexUrl.Get(), "/book/3/");
}

}  // namespace
}  // namespace moying::test
