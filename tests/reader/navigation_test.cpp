// Moving through a book with "下一章" and "上一章", and reversing its list.
#include <gtest/gtest.h>

#include <QScrollBar>
#include <string>

#include "reader/reader_fixture.h"

namespace moying::test {
namespace {

constexpr const char* kNoNext = "后面没有了、请等待更新哦~";
constexpr const char* kNoPrevious = "已经是第一张了~";

class NavigationTest : public ReaderTest {
protected:
    void SetUp() override {
        ReaderTest::SetUp();
        ServeGbkBook(site, "/book/1/", NumberedChapters(3));
    }

    // Clicks the button; either a notice with its words or the chapter named shows.
    void Click(const char* caption, const char* notice, const char* chapter) {
        Button(caption)->click();
        if (notice != nullptr) {
            ExpectNotice(notice, "温馨提示", QMessageBox::Warning);
        }
        Settle();
        EXPECT_EQ(Title(), QString::fromUtf8(chapter)) << caption;
    }
};

TEST_F(NavigationTest, MovesThroughTheBookInChapterOrderAndStopsAtItsEnds) {
    OpenAndSettle("/book/1/");
    Click("上一章", kNoPrevious, "第1章");
    Click("下一章", nullptr, "第2章");
    EXPECT_EQ(RowLabel(), "1");
    EXPECT_EQ(List()->SelectedRow(), 1);
    Click("下一章", nullptr, "第3章");
    Click("下一章", kNoNext, "第3章");
    EXPECT_EQ(RowLabel(), "2");
    Click("上一章", nullptr, "第2章");
}

TEST_F(NavigationTest, InReversedOrderNextStillMeansTheNextChapter) {
    OpenAndSettle("/book/1/");
    Button("倒序")->click();
    EXPECT_EQ(Numbers(), (std::vector<std::string>{"3", "2", "1"}));
    EXPECT_EQ(OrderButton()->text(), QStringLiteral("正序"));
    // Chapter 1, still current, now stands in the last row.
    EXPECT_EQ(RowLabel(), "2");
    Click("上一章", kNoPrevious, "第1章");
    Click("下一章", nullptr, "第2章");
    Click("下一章", nullptr, "第3章");
    EXPECT_EQ(RowLabel(), "0");
    Click("下一章", kNoNext, "第3章");

    // Toggling back restores the order and keeps the current chapter current.
    Button("正序")->click();
    EXPECT_EQ(Numbers(), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(OrderButton()->text(), QStringLiteral("倒序"));
    EXPECT_EQ(RowLabel(), "2");
    EXPECT_EQ(Title(), QStringLiteral("第3章")) << "the toggle loads nothing";
}

TEST_F(NavigationTest, ASecondBookOpenedAfterAReversedOneStartsAtItsBeginning) {
    ServeGbkBook(site, "/book/2/", NumberedChapters(3));
    OpenAndSettle("/book/1/");
    Button("倒序")->click();
    OpenAndSettle("/book/2/");
    EXPECT_EQ(Title(), QStringLiteral("第1章"));
    Click("上一章", kNoPrevious, "第1章");
    Click("下一章", nullptr, "第2章");
    EXPECT_EQ(RowLabel(), "1");
}

TEST_F(NavigationTest, TogglingWithNoSelectionKeepsTheCurrentChapter) {
    OpenAndSettle("/book/1/");
    List()->SelectRow(-1);
    Button("倒序")->click();
    EXPECT_EQ(RowLabel(), "2");
    EXPECT_EQ(List()->SelectedRow(), -1);
    Button("正序")->click();
    EXPECT_EQ(RowLabel(), "0");
    Click("下一章", nullptr, "第2章");
    EXPECT_EQ(RowLabel(), "1");
}

// Before a book's index has come, or when it lists nothing, there is nowhere to go.
TEST_F(NavigationTest, AnEmptyListIsAtBothEndsAtOnce) {
    site.SetPage("/empty/", Gbk("<html>正文<p>暂无章节</p></html>"));
    const auto atBothEnds = [&] {
        const size_t requests = site.Requests().size();
        const QString status = Status();
        Button("下一章")->click();
        ExpectNotice(kNoNext, "温馨提示", QMessageBox::Warning);
        Button("上一章")->click();
        ExpectNotice(kNoPrevious, "温馨提示", QMessageBox::Warning);
        EXPECT_EQ(site.Requests().size(), requests) << "no fetch";
        EXPECT_FALSE(TextBusy());
        EXPECT_EQ(RowLabel(), "-1");
        EXPECT_EQ(Status(), status);
    };
    site.Hold("/book/1/");
    OpenBook("/book/1/");
    ASSERT_TRUE(WaitUntil([&] { return site.RequestCount("/book/1/") == 1; }));
    {
        SCOPED_TRACE("index on its way");
        atBothEnds();
    }
    OpenBook("/empty/");
    ExpectNotice("未找到内容，请重试或更换关键词", "信息：", QMessageBox::Critical);
    site.Release();
    Settle();
    {
        SCOPED_TRACE("index without chapters");
        atBothEnds();
    }
    EXPECT_EQ(site.RequestCount("/book/1/1.html"), 0) << "the overtaken index never landed";
}

TEST_F(NavigationTest, ASingleChapterHasNeitherNextNorPrevious) {
    ServeGbkBook(site, "/one/", NumberedChapters(1));
    OpenAndSettle("/one/");
    Click("下一章", kNoNext, "第1章");
    Click("上一章", kNoPrevious, "第1章");
}

TEST_F(NavigationTest, ArrowKeysTurnThePageOutsideTheList) {
    OpenAndSettle("/book/1/");
    auto* text = Control<QPlainTextEdit>("编辑框1");
    text->setFocus();
    QTest::keyClick(text, Qt::Key_Right);
    Settle();
    EXPECT_EQ(Title(), QStringLiteral("第2章"));
    QTest::keyClick(Button("下一章"), Qt::Key_Left);
    Settle();
    EXPECT_EQ(Title(), QStringLiteral("第1章"));

    // In the list the arrows are the list's own.
    List()->setFocus();
    QTest::keyClick(List(), Qt::Key_Right);
    Settle();
    EXPECT_EQ(RowLabel(), "0");
}

// Page Down and Space page on past a chapter's end to the next chapter's top; Page Up and
// Shift+Space page back past its top to the previous chapter's end; a page is a screen less one
// line. So wherever the focus is outside the chapter list.
TEST_F(NavigationTest, PagingKeysGoOnAcrossChapters) {
    std::vector<TestChapter> chapters = NumberedChapters(3);
    for (TestChapter& chapter : chapters) {
        for (int i = 1; i <= 120; ++i) {
            chapter.content += "<p>" + chapter.name + "，第" + std::to_string(i) + "段。</p>";
        }
    }
    ServeGbkBook(site, "/long/", chapters);
    reader->show();
    reader->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(reader.get()));
    OpenAndSettle("/long/");
    QScrollBar* bar = TextBox()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 3 * bar->pageStep());
    const int page = bar->pageStep() - 1;

    const auto press = [&](QWidget* focus, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(focus, key, modifiers);
        Settle();
    };
    struct Where {
        const char* name;
        QWidget* focus;
    };
    for (const Where& w : {Where{"text box", TextBox()}, Where{"下一章", Button("下一章")}}) {
        SCOPED_TRACE(w.name);
        DoubleClickRow(0);
        Settle();
        w.focus->setFocus();
        ASSERT_EQ(Title(), QStringLiteral("第1章"));
        ASSERT_EQ(bar->value(), 0);

        press(w.focus, Qt::Key_PageDown);
        EXPECT_EQ(bar->value(), page);
        press(w.focus, Qt::Key_Space);
        EXPECT_EQ(bar->value(), 2 * page);
        press(w.focus, Qt::Key_Space, Qt::ShiftModifier);
        EXPECT_EQ(bar->value(), page);
        // Paging on reaches the end and stops there, still in chapter 1.
        while (bar->value() < bar->maximum()) {
            press(w.focus, Qt::Key_PageDown);
            ASSERT_EQ(Title(), QStringLiteral("第1章"));
        }
        press(w.focus, Qt::Key_Space);
        EXPECT_EQ(Title(), QStringLiteral("第2章"));
        EXPECT_EQ(reader->CurrentChapter(), 1);
        EXPECT_EQ(List()->SelectedRow(), 1);
        EXPECT_EQ(bar->value(), 0);

        press(w.focus, Qt::Key_PageUp);
        EXPECT_EQ(Title(), QStringLiteral("第1章"));
        EXPECT_EQ(bar->value(), bar->maximum());
        EXPECT_GT(bar->value(), 0);
        EXPECT_TRUE(ShownText().endsWith(QStringLiteral("第1章，第120段。\n")));
        press(w.focus, Qt::Key_PageDown);
        EXPECT_EQ(Title(), QStringLiteral("第2章"));
        press(w.focus, Qt::Key_Space, Qt::ShiftModifier);
        EXPECT_EQ(Title(), QStringLiteral("第1章"));
        EXPECT_EQ(bar->value(), bar->maximum());

        // The book's ends: the notices of "上一章" and "下一章".
        press(w.focus, Qt::Key_Home, Qt::ControlModifier);
        EXPECT_EQ(bar->value(), 0);
        QTest::keyClick(w.focus, Qt::Key_PageUp);
        ExpectNotice(kNoPrevious, "温馨提示", QMessageBox::Warning);
        EXPECT_EQ(Title(), QStringLiteral("第1章"));
        DoubleClickRow(2);
        Settle();
        w.focus->setFocus();
        press(w.focus, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(w.focus, Qt::Key_Space);
        ExpectNotice(kNoNext, "温馨提示", QMessageBox::Warning);
        EXPECT_EQ(Title(), QStringLiteral("第3章"));
        EXPECT_EQ(bar->value(), bar->maximum());
    }
}

// A key pressed again while the next chapter is on its way waits for it: it skips no chapter.
TEST_F(NavigationTest, PagingOnWhileAChapterLoadsSkipsNoChapter) {
    OpenAndSettle("/book/1/");
    TextBox()->setFocus();
    site.Hold("/book/1/2.html");
    QTest::keyClick(TextBox(), Qt::Key_Space);
    ASSERT_TRUE(WaitUntil([&] { return site.RequestCount("/book/1/2.html") == 1; }));
    QTest::keyClick(TextBox(), Qt::Key_Space);
    QTest::keyClick(TextBox(), Qt::Key_PageDown);
    site.Release();
    Settle();
    EXPECT_EQ(Title(), QStringLiteral("第2章"));
    EXPECT_EQ(site.RequestCount("/book/1/3.html"), 0);
}

}  // namespace
}  // namespace moying::test
