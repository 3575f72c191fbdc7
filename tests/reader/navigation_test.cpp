// Moving through a book with "下一章" and "上一章", and reversing its list.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace moying::test
