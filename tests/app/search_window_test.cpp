// The search window's form and the handlers of its events.
#include "app/search_window.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QHeaderView>
#include <QSignalSpy>
#include <QStatusBar>

#include "app/search_window_fixture.h"
#include "reader/reader_window.h"

namespace moying::test {
namespace {

TEST_F(SearchWindowTest, StartsWithTheControlsOfItsForm) {
    EXPECT_EQ(window->windowTitle(), QStringLiteral("墨萤小说阅读器 测试版"));
    EXPECT_EQ(window->frameGeometry().topLeft(), QPoint(50, 50));
    EXPECT_EQ(window->size(), QSize(753, 592));

    struct Control {
        QWidget* widget;
        QRect place;
        bool visible;
    };
    const std::vector<Control> controls = {
        {FindControl<QComboBox>(*window, QStringLiteral("组合框1")), {666, 8, 80, 20}, true},
        {FindControl<QStatusBar>(*window, QStringLiteral("状态条1")), {0, 563, 734, 20}, true},
        {FindControl<QPushButton>(*window, QStringLiteral("按钮1")), {208, 4, 80, 26}, true},
        {FindControl<EditBox>(*window, QStringLiteral("编辑框1")), {8, 5, 200, 24}, true},
        {FindControl<QListWidget>(*window, QStringLiteral("列表框1")), {8, 28, 200, 132}, false},
        {FindControl<ListView>(*window, QStringLiteral("超级列表框1")), {8, 34, 736, 533}, true},
    };
    for (const Control& control : controls) {
        ASSERT_NE(control.widget, nullptr);
        EXPECT_EQ(control.widget->geometry(), control.place)
            << control.widget->objectName().toStdString();
        EXPECT_EQ(control.widget->isVisible(), control.visible)
            << control.widget->objectName().toStdString();
    }

    EXPECT_EQ(SiteList()->count(), 1);
    EXPECT_EQ(SiteList()->itemText(0), QStringLiteral("资源站1"));
    EXPECT_EQ(SiteList()->currentIndex(), 0);
    EXPECT_FALSE(SiteList()->isEditable());
    EXPECT_TRUE(
        FindControl<QStatusBar>(*window, QStringLiteral("状态条1"))->currentMessage().isEmpty());
    EXPECT_EQ(SearchButton()->text(), QStringLiteral("搜索"));
    EXPECT_FALSE(SearchButton()->isDefault());
    EXPECT_TRUE(Keyword()->text().isEmpty());
    EXPECT_FALSE(Keyword()->hasFocus());
    EXPECT_EQ(Suggestions()->count(), 0);
    // Drawn above the result list that it overlaps.
    EXPECT_GT(window->children().indexOf(Suggestions()), window->children().indexOf(Results()));

    const std::vector<std::pair<QString, int>> columns = {
        {QStringLiteral("序"), 35},        {QStringLiteral("书名"), 180},
        {QStringLiteral("地址"), 0},       {QStringLiteral("作者"), 100},
        {QStringLiteral("最新章节"), 150}, {QStringLiteral("最新章节地址"), 0},
        {QStringLiteral("更新时间"), 100}, {QStringLiteral("字数"), 50},
        {QStringLiteral("状态"), 75},
    };
    ASSERT_EQ(Results()->ColumnCount(), static_cast<int>(columns.size()));
    for (int i = 0; i < Results()->ColumnCount(); ++i) {
        EXPECT_EQ(Results()->model()->headerData(i, Qt::Horizontal).toString(),
                  columns[static_cast<size_t>(i)].first);
        EXPECT_EQ(Results()->columnWidth(i), columns[static_cast<size_t>(i)].second) << i;
    }
    EXPECT_TRUE(Results()->header()->defaultAlignment() & Qt::AlignLeft);
    EXPECT_EQ(Results()->RowCount(), 0);

    ReaderWindow* reader = window->Reader();
    ASSERT_NE(reader, nullptr);
    EXPECT_TRUE(reader->isWindow());
    EXPECT_EQ(reader->parentWidget(), window.get());
    EXPECT_FALSE(reader->isVisible());
    EXPECT_TRUE(reader->windowTitle().isEmpty());
    EXPECT_EQ(reader->frameGeometry().topLeft(), QPoint(50, 50));
    EXPECT_EQ(reader->size(), QSize(906, 710));

    EXPECT_EQ(SourceSiteBase.Get(), site.Addresses().sourceSite1);
    EXPECT_EQ(BookIndexUrl.Get(), "");
}

TEST_F(SearchWindowTest, ChoosingTheSiteSetsTheSourceSiteBase) {
    SourceSiteBase.Set("elsewhere");
    emit SiteList()->activated(0);
    EXPECT_EQ(SourceSiteBase.Get(), site.Addresses().sourceSite1);
}

TEST_F(SearchWindowTest, TheResultListTakesTheRoomOfALargerWindow) {
    window->resize(853, 642);
    EXPECT_EQ(Results()->geometry(), QRect(8, 34, 836, 583));
    EXPECT_EQ(FindControl<QStatusBar>(*window, QStringLiteral("状态条1"))->geometry(),
              QRect(0, 613, 834, 20));
    EXPECT_EQ(Keyword()->geometry(), QRect(8, 5, 200, 24));
}

TEST_F(SearchWindowTest, TheKeywordBoxFocusMakesSearchTheDefaultButtonAndAsksForSuggestions) {
    Keyword()->setText(QStringLiteral("abc"));  // the program's own write asks for nothing
    Settle();
    EXPECT_TRUE(site.Targets().empty());

    QTest::mouseClick(Keyword(), Qt::LeftButton);
    EXPECT_TRUE(SearchButton()->isDefault());
    Settle();
    EXPECT_EQ(site.Targets(),
              std::vector<std::string>{"/ajax/Search/AutoComplete?query=%61%62%63"});

    QTest::mouseClick(Results()->viewport(), Qt::LeftButton);
    EXPECT_FALSE(SearchButton()->isDefault());
}

TEST_F(SearchWindowTest, EveryChangeTheUserMakesAsksForSuggestions) {
    const std::string query = "/ajax/Search/AutoComplete?query=";
    QTest::mouseClick(Keyword(), Qt::LeftButton);
    Settle();
    EXPECT_EQ(site.Targets(), std::vector<std::string>{query});

    // Quick typing: one worker per change, each reading the box when it runs, all completing.
    TypeText(Keyword(), QStringLiteral("abc"));
    Settle();
    std::vector<std::string> targets = site.Targets();
    ASSERT_EQ(targets.size(), 4u);
    EXPECT_EQ(targets.back(), query + "%61%62%63");

    Keyword()->clear();
    TypeText(Keyword(), QStringLiteral("斗破"));
    Settle();
    targets = site.Targets();
    ASSERT_EQ(targets.size(), 6u);
    EXPECT_EQ(targets.back(), query + "%E6%96%97%E7%A0%B4");
}

TEST_F(SearchWindowTest, EnterSearchesOnlyWhileTheKeywordBoxHasTheFocus) {
    TypeKeyword("x");
    QTest::keyClick(Keyword(), Qt::Key_Return);
    ASSERT_TRUE(SettleWorkers());  // closes the no-hit message
    EXPECT_EQ(site.Keywords(kSearchPath), std::vector<std::string>{"x"});
    Reactivate();

    QTest::mouseClick(Results()->viewport(), Qt::LeftButton);
    QTest::keyClick(Results(), Qt::Key_Return);
    QTest::keyClick(window.get(), Qt::Key_Return);
    ASSERT_TRUE(SettleWorkers());
    EXPECT_EQ(site.Keywords(kSearchPath).size(), 1u);
}

TEST_F(SearchWindowTest, SearchAndTheResultListFocusHideTheSuggestionList) {
    site.SetSuggestions("", Fixture("suggest_doupo.json"));
    QTest::mouseClick(Keyword(), Qt::LeftButton);
    Settle();
    ASSERT_TRUE(Suggestions()->isVisible());
    SiteList()->setFocus();  // leaving the keyword box by other means keeps the list
    EXPECT_TRUE(Suggestions()->isVisible());
    QTest::mouseClick(SearchButton(), Qt::LeftButton);
    EXPECT_FALSE(Suggestions()->isVisible());
    ASSERT_TRUE(SettleWorkers());
    Reactivate();

    Suggestions()->show();
    QTest::mouseClick(Results()->viewport(), Qt::LeftButton, {}, QPoint(600, 400));
    EXPECT_FALSE(Suggestions()->isVisible());
}

TEST_F(SearchWindowTest, ClosingDestroysTheReaderFirst) {
    QSignalSpy closed(window.get(), &SearchWindow::closed);
    QPointer<ReaderWindow> reader = window->Reader();
    EXPECT_TRUE(window->close());
    EXPECT_EQ(closed.count(), 1);
    EXPECT_TRUE(reader.isNull());
    EXPECT_EQ(window->Reader(), nullptr);
}

}  // namespace
}  // namespace moying::test
