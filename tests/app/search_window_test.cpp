// The search window's form and the handlers of its events.
#include "app/search_window.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QHeaderView>
#include <QSignalSpy>
#include <QStatusBar>
#include <stdexcept>

#include "app/book_search.h"
#include "app/config_home.h"
#include "app/search_window_fixture.h"
#include "reader/reader_window.h"

namespace moying::test {
namespace {

// Checks the window as SetUp leaves it: built for the test site's addresses, with no state file
// left by an earlier test. The frame's top-left includes the window decoration, while size() is
// the client area alone.
TEST_F(SearchWindowTest, StartsWithTheControlsOfItsForm) {
    EXPECT_EQ(window->windowTitle(), QStringLiteral("墨萤小说阅读器 测试版"));
    EXPECT_EQ(window->frameGeometry().topLeft(), QPoint(50, 50));
    EXPECT_EQ(window->size(), QSize(753, 592));

    // One expected control: the widget found by its form name, its geometry relative to the
    // window, and whether it shows at start.
    struct Control {
        QWidget* widget;
        QRect place;
        bool visible;
    };
    // Only the suggestion list starts hidden. Its place (8, 28, 200 × 132) lies under the keyword
    // box and overlaps the result list, which starts at y 34.
    const std::vector<Control> controls = {
        {FindControl<QComboBox>(*window, QStringLiteral("组合框1")), {666, 8, 80, 20}, true},
        {FindControl<QStatusBar>(*window, QStringLiteral("状态条1")), {0, 563, 734, 20}, true},
        {FindControl<QPushButton>(*window, QStringLiteral("按钮1")), {208, 4, 80, 26}, true},
        {FindControl<QPushButton>(*window, QStringLiteral("按钮2")), {288, 4, 80, 26}, true},
        {FindControl<EditBox>(*window, QStringLiteral("编辑框1")), {8, 5, 200, 24}, true},
        {FindControl<QListWidget>(*window, QStringLiteral("列表框1")), {8, 28, 200, 132}, false},
        {FindControl<ListView>(*window, QStringLiteral("超级列表框1")), {8, 34, 736, 533}, true},
    };
    for (const Control& control : controls) {
        // FindControl has already recorded a failure for a missing name; this assertion ends the
        // test before a null widget would be read.
        ASSERT_NE(control.widget, nullptr);
        EXPECT_EQ(control.widget->geometry(), control.place)
            << control.widget->objectName().toStdString();
        EXPECT_EQ(control.widget->isVisible(), control.visible)
            << control.widget->objectName().toStdString();
    }

    // SetUp passes a single source address, so the list holds one entry, already chosen, and the
    // user can only pick from it, not type into it.
    EXPECT_EQ(SiteList()->count(), 1);
    EXPECT_EQ(SiteList()->itemText(0), QStringLiteral("资源站1"));
    EXPECT_EQ(SiteList()->currentIndex(), 0);
    EXPECT_FALSE(SiteList()->isEditable());
    EXPECT_TRUE(
        FindControl<QStatusBar>(*window, QStringLiteral("状态条1"))->currentMessage().isEmpty());
    EXPECT_EQ(SearchButton()->text(), QStringLiteral("搜索"));
    EXPECT_FALSE(SearchButton()->isDefault());
    EXPECT_EQ(FindControl<QPushButton>(*window, QStringLiteral("按钮2"))->text(),
              QStringLiteral("书架"));
    EXPECT_TRUE(Keyword()->text().isEmpty());
    // The keyword box must not start focused, because taking the focus sends a suggestion request,
    // as a later test shows.
    EXPECT_FALSE(Keyword()->hasFocus());
    EXPECT_EQ(Suggestions()->count(), 0);
    // Drawn above the result list that it overlaps.
    EXPECT_GT(window->children().indexOf(Suggestions()), window->children().indexOf(Results()));

    // Headers and widths in column order. A width of 0, given to the two address columns, leaves
    // those columns in the list without taking room on screen.
    const std::vector<std::pair<QString, int>> columns = {
        {QStringLiteral("序"), 35},        {QStringLiteral("书名"), 180},
        {QStringLiteral("地址"), 0},       {QStringLiteral("作者"), 100},
        {QStringLiteral("最新章节"), 150}, {QStringLiteral("最新章节地址"), 0},
        {QStringLiteral("更新时间"), 100}, {QStringLiteral("字数"), 50},
        {QStringLiteral("状态"), 75},
    };
    // Asserted first, so the loop below never indexes past the end of columns when the list has
    // more columns than expected.
    ASSERT_EQ(Results()->ColumnCount(), static_cast<int>(columns.size()));
    for (int i = 0; i < Results()->ColumnCount(); ++i) {
        EXPECT_EQ(Results()->model()->headerData(i, Qt::Horizontal).toString(),
                  columns[static_cast<size_t>(i)].first);
        EXPECT_EQ(Results()->columnWidth(i), columns[static_cast<size_t>(i)].second) << i;
    }
    EXPECT_TRUE(Results()->header()->defaultAlignment() & Qt::AlignLeft);
    EXPECT_EQ(Results()->RowCount(), 0);

    // The reader is parented to the search window but is a top-level window of its own, hidden and
    // untitled until a book row is opened.
    ReaderWindow* reader = window->Reader();
    ASSERT_NE(reader, nullptr);
    EXPECT_TRUE(reader->isWindow());
    EXPECT_EQ(reader->parentWidget(), window.get());
    EXPECT_FALSE(reader->isVisible());
    EXPECT_TRUE(reader->windowTitle().isEmpty());
    EXPECT_EQ(reader->frameGeometry().topLeft(), QPoint(50, 50));
    EXPECT_EQ(reader->size(), QSize(906, 710));

    // Building the window sets the globals: SourceSiteBase to site 1 and BookIndexUrl to empty.
    EXPECT_EQ(SourceSiteBase.Get(), site.Addresses().sourceSite1);
    EXPECT_EQ(BookIndexUrl.Get(), "");
}

TEST_F(SearchWindowTest, ChoosingTheSiteSetsTheSourceSiteBase) {
    SourceSiteBase.Set("elsewhere");
    // activated is emitted directly, as the combo box does on a user's choice even of the current
    // entry, so the handler must write the global without any change of index.
    emit SiteList()->activated(0);
    EXPECT_EQ(SourceSiteBase.Get(), site.Addresses().sourceSite1);
}

TEST_F(SearchWindowTest, ASecondSiteIsOfferedSearchedAndRememberedForTheNextStart) {
    TestSite second;
    site.SetSearchPage(Gbk("斗破"), Fixture("search_three_rows.html"));
    second.SetSearchPage(Gbk("斗破"), Fixture("search_one_row.html"));
    // SiteAddresses holds source site 1, source site 2 and the suggestion service, in that order;
    // suggestions go to the first site.
    const SiteAddresses both{site.Base(), second.Base(), site.Base()};
    OpenWindow(both);
    ASSERT_EQ(SiteList()->count(), 2);
    EXPECT_EQ(SiteList()->itemText(1), QStringLiteral("资源站2"));
    EXPECT_EQ(SiteList()->currentIndex(), 0);
    EXPECT_EQ(SourceSiteBase.Get(), site.Base());

    // Each search goes to the site chosen when it starts.
    const auto search = [&] {
        // setText is the program's own write and asks for no suggestions. Settle returns once the
        // search worker has filled the list.
        Keyword()->setText(QStringLiteral("斗破"));
        SearchButton()->click();
        Settle();
    };
    search();
    EXPECT_EQ(site.Keywords(kSearchPath).size(), 1u);
    EXPECT_EQ(Results()->RowCount(), 3);
    SiteList()->setFocus();
    // A key press on the focused combo box changes the choice as a user would, which emits
    // activated; setCurrentIndex would not emit it.
    QTest::keyClick(SiteList(), Qt::Key_Down);
    EXPECT_EQ(SiteList()->currentIndex(), 1);
    EXPECT_EQ(SourceSiteBase.Get(), second.Base());
    search();
    // The keyword reaches the site GBK-encoded; Gbk turns the UTF-8 literal into those bytes. Site
    // 1 still counts only the first search.
    EXPECT_EQ(second.Keywords(kSearchPath), std::vector<std::string>{Gbk("斗破")});
    EXPECT_EQ(site.Keywords(kSearchPath).size(), 1u);
    ASSERT_EQ(Results()->RowCount(), 1);

    // The book is named as one of the site its row came from, also once another is chosen.
    QTest::keyClick(SiteList(), Qt::Key_Up);
    EXPECT_EQ(SourceSiteBase.Get(), site.Base());
    // Return on selected row 0 opens the reader for that row. It names site 2, where the row came
    // from, although site 1 is chosen now, and BookIndexUrl takes the row's address.
    Results()->setFocus();
    Results()->SelectRow(0);
    QTest::keyClick(Results(), Qt::Key_Return);
    ReaderWindow* reader = window->Reader();
    ASSERT_TRUE(reader->isVisible());
    EXPECT_EQ(reader->SiteName(), Gbk("资源站2"));
    EXPECT_EQ(BookIndexUrl.Get(), "/book/9/");
    // The reader's own workers must end before it closes; closing it then leaves the search window
    // inactive, so Reactivate follows.
    ASSERT_TRUE(SettleWorkers());
    reader->close();
    Reactivate();

    // The last choice is the next start's, kept in the program's own file beside moying.ini.
    SiteList()->setFocus();
    // Choosing index 1 writes the state file at once, stored one-based as site=2.
    QTest::keyClick(SiteList(), Qt::Key_Down);
    QFile state(SearchStateFile());
    ASSERT_TRUE(state.open(QIODevice::ReadOnly));
    EXPECT_EQ(state.readAll().trimmed(), QByteArray("[search]\nsite=2"));
    state.close();
    // The state file is in the moying folder under ConfigHome, which the settings tests show also
    // holds moying.ini.
    EXPECT_EQ(SearchStateFile(), ConfigHome() + QStringLiteral("/moying/state.ini"));
    // A new window with the same two addresses reads site=2 and starts on index 1, which also sets
    // SourceSiteBase.
    OpenWindow(both);
    EXPECT_EQ(SiteList()->currentIndex(), 1);
    EXPECT_EQ(SourceSiteBase.Get(), second.Base());

    // Without a second site that choice falls back to site 1.
    OpenWindow(site.Addresses());
    // The file still says 2, but with one address the list has one entry, so the window takes
    // index 0 and site 1; a search there makes site 1's second.
    EXPECT_EQ(SiteList()->count(), 1);
    EXPECT_EQ(SiteList()->currentIndex(), 0);
    EXPECT_EQ(SourceSiteBase.Get(), site.Base());
    search();
    EXPECT_EQ(site.Keywords(kSearchPath).size(), 2u);
}

TEST_F(SearchWindowTest, TheResultListTakesTheRoomOfALargerWindow) {
    // Growing by 100 × 50 grows the result list from 736 × 533 to 836 × 583 and moves the status
    // bar from y 563 to 613 and widens it from 734 to 834. The keyword box keeps its place and
    // size.
    window->resize(853, 642);
    EXPECT_EQ(Results()->geometry(), QRect(8, 34, 836, 583));
    EXPECT_EQ(FindControl<QStatusBar>(*window, QStringLiteral("状态条1"))->geometry(),
              QRect(0, 613, 834, 20));
    EXPECT_EQ(Keyword()->geometry(), QRect(8, 5, 200, 24));
}

TEST_F(SearchWindowTest, InASmallerWindowEveryControlStaysInSight) {
    // Shrinking by 113 × 192 moves the site list with the right edge (x 666 − 113 = 553) and
    // shrinks the result list by the same amounts, so each control stays inside rect().
    window->resize(640, 400);
    QStatusBar* statusBar = FindControl<QStatusBar>(*window, QStringLiteral("状态条1"));
    for (QWidget* control : std::initializer_list<QWidget*>{SiteList(), SearchButton(), Keyword(),
                                                            Results(), statusBar}) {
        EXPECT_TRUE(window->rect().contains(control->geometry()))
            << control->objectName().toStdString();
    }
    EXPECT_EQ(SiteList()->geometry(), QRect(553, 8, 80, 20));
    EXPECT_EQ(Results()->geometry(), QRect(8, 34, 623, 341));
    EXPECT_EQ(statusBar->geometry(), QRect(0, 371, 621, 20));
    EXPECT_EQ(Keyword()->geometry(), QRect(8, 5, 200, 24));
}

TEST_F(SearchWindowTest, TheKeywordBoxFocusMakesSearchTheDefaultButtonAndAsksForSuggestions) {
    // The click then gives the box the focus, which makes Search the default button for Enter and
    // sends one request. The query is percent-encoded byte by byte, ASCII letters too: a becomes
    // %61.
    Keyword()->setText(QStringLiteral("abc"));  // the program's own write asks for nothing
    Settle();
    EXPECT_TRUE(site.Targets().empty());

    QTest::mouseClick(Keyword(), Qt::LeftButton);
    EXPECT_TRUE(SearchButton()->isDefault());
    Settle();
    EXPECT_EQ(site.Targets(),
              std::vector<std::string>{"/ajax/Search/AutoComplete?query=%61%62%63"});

    // Moving the focus to the result list takes the default away again.
    QTest::mouseClick(Results()->viewport(), Qt::LeftButton);
    EXPECT_FALSE(SearchButton()->isDefault());
}

TEST_F(SearchWindowTest, EveryChangeTheUserMakesAsksForSuggestions) {
    const std::string query = "/ajax/Search/AutoComplete?query=";
    // Taking the focus with an empty box sends the query with an empty value.
    QTest::mouseClick(Keyword(), Qt::LeftButton);
    Settle();
    EXPECT_EQ(site.Targets(), std::vector<std::string>{query});

    // Quick typing: one worker per change, each reading the box when it runs, all completing.
    TypeText(Keyword(), QStringLiteral("abc"));
    Settle();
    std::vector<std::string> targets = site.Targets();
    ASSERT_EQ(targets.size(), 4u);
    EXPECT_EQ(targets.back(), query + "%61%62%63");

    // clear() is a program write and adds nothing. Two typed characters add two requests (4 + 2 =
    // 6). Suggestions carry UTF-8 bytes, while searches carry GBK.
    Keyword()->clear();
    TypeText(Keyword(), QStringLiteral("斗破"));
    Settle();
    targets = site.Targets();
    ASSERT_EQ(targets.size(), 6u);
    EXPECT_EQ(targets.back(), query + "%E6%96%97%E7%A0%B4");
}

TEST_F(SearchWindowTest, EnterSearchesOnlyWhileTheKeywordBoxHasTheFocus) {
    TypeKeyword("x");
    // The site has no page for x, so the search ends without hits and opens a message box.
    QTest::keyClick(Keyword(), Qt::Key_Return);
    ASSERT_TRUE(SettleWorkers());  // closes the no-hit message
    EXPECT_EQ(site.Keywords(kSearchPath), std::vector<std::string>{"x"});
    Reactivate();

    // Return on the result list or the window itself searches nothing, so the count stays 1.
    QTest::mouseClick(Results()->viewport(), Qt::LeftButton);
    QTest::keyClick(Results(), Qt::Key_Return);
    QTest::keyClick(window.get(), Qt::Key_Return);
    ASSERT_TRUE(SettleWorkers());
    EXPECT_EQ(site.Keywords(kSearchPath).size(), 1u);
}

TEST_F(SearchWindowTest, AnEmptyKeywordSendsNothingAndTheBoxKeepsTheFocus) {
    // An empty keyword, from the button or from Enter, sends nothing, opens no box, never marks
    // the window busy and returns the focus to the keyword box.
    QTest::mouseClick(SearchButton(), Qt::LeftButton);
    EXPECT_TRUE(Keyword()->hasFocus());
    QTest::keyClick(Keyword(), Qt::Key_Return);
    EXPECT_TRUE(Keyword()->hasFocus());
    EXPECT_FALSE(window->IsSearchBusy());
    Settle();
    EXPECT_TRUE(site.Keywords(kSearchPath).empty());
    EXPECT_TRUE(OpenMessageBoxes().empty());
}

TEST_F(SearchWindowTest, TheLatestSearchShowsItIsBusyUntilItEnds) {
    // Busy means the result list has its own cursor set (WA_SetCursor) with the busy shape.
    const auto busyCursor = [&] {
        return Results()->testAttribute(Qt::WA_SetCursor) &&
               Results()->cursor().shape() == Qt::BusyCursor;
    };
    site.SetSearchPage(Gbk("斗破"), Fixture("search_three_rows.html"));
    // Hold keeps the site from answering requests for this keyword until Release. WaitUntil makes
    // sure the slow request has arrived before the newer search starts.
    site.Hold(Gbk("慢"));
    Keyword()->setText(QStringLiteral("慢"));
    SearchButton()->click();
    EXPECT_EQ(Status(), "正在搜索 慢");
    EXPECT_TRUE(busyCursor());
    // Only the list shows it: nothing else of the program is kept from input.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(window->testAttribute(Qt::WA_SetCursor));
    ASSERT_TRUE(WaitUntil([&] { return site.Keywords(kSearchPath).size() == 1; }));
    EXPECT_TRUE(busyCursor());

    // A newer search takes the state over; its end ends it, while the older still waits.
    Keyword()->setText(QStringLiteral("斗破"));
    // The newer search takes over the status and the busy state. Its end with three rows ends both
    // while the older search still waits, and the older one's later end brings neither back.
    SearchButton()->click();
    EXPECT_EQ(Status(), "正在搜索 斗破");
    ASSERT_TRUE(WaitUntil([&] { return !window->IsSearchBusy(); }));
    EXPECT_EQ(Results()->RowCount(), 3);
    EXPECT_FALSE(busyCursor());
    EXPECT_EQ(Status(), "");
    site.Release();
    Settle();
    EXPECT_FALSE(busyCursor());
    EXPECT_EQ(Status(), "");

    // A search without hits ends it before its message.
    Keyword()->setText(QStringLiteral("无此书"));
    // A search without hits has cleared the busy state by the time its message box is open.
    SearchButton()->click();
    ASSERT_TRUE(WaitUntil([] { return OpenMessageBoxes().size() == 1; }));
    EXPECT_FALSE(busyCursor());
    EXPECT_EQ(Status(), "");
}

TEST_F(SearchWindowTest, ASearchWorkerThatThrowsGivesTheWindowBack) {
    Keyword()->setText(QStringLiteral("斗破"));
    // StartSearchBooks runs the given function as the worker. The window is busy at once; once the
    // worker has thrown, the busy state and cursor are gone and the status shows what().
    StartSearchBooks(*window,
                     [](const SearchRequest&) { throw std::runtime_error("out of memory"); });
    EXPECT_TRUE(window->IsSearchBusy());
    Settle();
    EXPECT_FALSE(window->IsSearchBusy());
    EXPECT_FALSE(Results()->testAttribute(Qt::WA_SetCursor));
    EXPECT_EQ(Status(), "搜索出错：out of memory");
}

TEST_F(SearchWindowTest, SearchAndTheResultListFocusHideTheSuggestionList) {
    // Suggestions for the empty keyword, which focusing the empty box asks for, so the list shows.
    site.SetSuggestions("", Fixture("suggest_doupo.json"));
    QTest::mouseClick(Keyword(), Qt::LeftButton);
    Settle();
    ASSERT_TRUE(Suggestions()->isVisible());
    SiteList()->setFocus();  // leaving the keyword box by other means keeps the list
    EXPECT_TRUE(Suggestions()->isVisible());
    // Clicking Search hides the list even though the empty keyword sends nothing.
    QTest::mouseClick(SearchButton(), Qt::LeftButton);
    EXPECT_FALSE(Suggestions()->isVisible());
    ASSERT_TRUE(SettleWorkers());
    Reactivate();

    Suggestions()->show();
    // Clicking the result list at (600, 400), far outside the suggestion list, also hides it.
    QTest::mouseClick(Results()->viewport(), Qt::LeftButton, {}, QPoint(600, 400));
    EXPECT_FALSE(Suggestions()->isVisible());
}

TEST_F(SearchWindowTest, ClosingDestroysTheReaderFirst) {
    // By the time close() returns, closed has been emitted once, the QPointer reports the reader
    // destroyed, and Reader() returns null.
    QSignalSpy closed(window.get(), &SearchWindow::closed);
    QPointer<ReaderWindow> reader = window->Reader();
    EXPECT_TRUE(window->close());
    EXPECT_EQ(closed.count(), 1);
    EXPECT_TRUE(reader.isNull());
    EXPECT_EQ(window->Reader(), nullptr);
}

}  // namespace
}  // namespace moying::test
