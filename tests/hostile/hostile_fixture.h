// The search window and its reader against loopback sites, with the steps a user takes: the
// test site for suggestions and searches, a book site for the well-behaved pages around a
// hostile one, and a raw server for replies no well-behaved server sends.
#pragma once

#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/search_window.h"
#include "app/test_site.h"
#include "gbk.h"
#include "hostile/hostile_pages.h"
#include "hostile/scenario_watch.h"
#include "reader/book_site.h"
#include "reader/reader_window.h"
#include "runtime/edit_box.h"
#include "runtime/gui_test_support.h"
#include "runtime/list_view.h"
#include "runtime/qt_text.h"
#include "state/globals.h"
#include "web/raw_server.h"

namespace moying::test {

// A book of plain chapters on the book site: index at path, chapter i at path + i + ".html".
inline void ServeBook(BookSite& books, const std::string& path, int chapters) {
    std::vector<IndexLink> links;
    for (int i = 1; i <= chapters; ++i) {
        const std::string n = std::to_string(i);
        links.push_back({books.Base() + path + n + ".html", Gbk("第" + n + "章")});
        books.SetPage(path + n + ".html",
                      ChapterPage(Gbk("<p>" + path + "第" + n + "章的正文。</p>")));
    }
    books.SetPage(path, IndexPage(links));
}

class HostileSiteTest : public ::testing::Test {
protected:
    void SetUp() override {
        ReleaseGlobals();
        window = std::make_unique<SearchWindow>(site.Addresses());
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    void TearDown() override {
        unsetenv("XDG_CONFIG_HOME");
        site.Release();
        books.Release();
        // Ends a stalled connection, so that the fetch waiting on it returns.
        raw.reset();
        EXPECT_TRUE(SettleWorkers(30000));
        window.reset();
    }

    // A control of one window by its form name; the two windows repeat names.
    template <typename Control>
    static Control* Find(const QWidget& owner, const char* name) {
        auto* control =
            owner.findChild<Control*>(QString::fromUtf8(name), Qt::FindDirectChildrenOnly);
        EXPECT_NE(control, nullptr) << name;
        return control;
    }

    EditBox* Keyword() const { return Find<EditBox>(*window, "编辑框1"); }
    QPushButton* SearchButton() const { return Find<QPushButton>(*window, "按钮1"); }
    QListWidget* Suggestions() const { return Find<QListWidget>(*window, "列表框1"); }
    ListView* Results() const { return Find<ListView>(*window, "超级列表框1"); }

    ReaderWindow* Reader() const { return window->Reader(); }
    ListView* Chapters() const { return Find<ListView>(*Reader(), "超级列表框1"); }
    QString Title() const { return Find<QLabel>(*Reader(), "标签1")->text(); }
    QString Status() const { return Reader()->StatusText(); }
    std::string RowLabel() const { return Find<QLabel>(*Reader(), "标签2")->text().toStdString(); }
    QPlainTextEdit* TextBox() const { return Find<QPlainTextEdit>(*Reader(), "编辑框1"); }
    QPushButton* ReaderButton(const char* name) const { return Find<QPushButton>(*Reader(), name); }

    // Searches for a keyword of its own that lists just this book, and opens it with a
    // double-click, coming back from the reader first when it is open.
    void OpenListedBook(const std::string& address, const char* titleUtf8) {
        if (Reader()->isVisible()) {
            ReaderButton("按钮8")->click();  // 返回主程序
        }
        const std::string keyword = "book" + std::to_string(++searches_);
        site.SetSearchPage(keyword, ResultPage({{address, Gbk(titleUtf8)}}));
        Keyword()->setText(QString::fromStdString(keyword));
        SearchButton()->click();
        ASSERT_TRUE(WaitUntil(
            [&] { return Results()->RowCount() == 1 && Results()->CellText(0, 2) == address; }));
        const QPoint at = Results()->visualRect(Results()->model()->index(0, 1)).center();
        QTest::mouseClick(Results()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(Results()->viewport(), Qt::LeftButton, {}, at);
        ASSERT_TRUE(Reader()->isVisible());
        ASSERT_FALSE(window->isVisible());
        ASSERT_EQ(Reader()->windowTitle(), QString::fromUtf8(titleUtf8));
    }

    // Opens a book of three chapters whose second one is at middleChapter, the others served
    // by books, and waits until the first chapter has loaded.
    void OpenBookWithMiddleChapterAt(const std::string& middleChapter) {
        ServeBook(books, "/good/", 3);
        books.SetPage("/good/", IndexPage({{books.Base() + "/good/1.html", Gbk("第1章")},
                                           {middleChapter, Gbk("第2章")},
                                           {books.Base() + "/good/3.html", Gbk("第3章")}}));
        ASSERT_NO_FATAL_FAILURE(OpenListedBook(books.Base() + "/good/", "好书"));
        Settle();
    }

    void DoubleClickChapter(int row) {
        const QPoint at = Chapters()->visualRect(Chapters()->model()->index(row, 1)).center();
        QTest::mouseClick(Chapters()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(Chapters()->viewport(), Qt::LeftButton, {}, at);
    }

    // Packed books go to a desktop inside home until the test ends.
    static bool UseDesktopIn(const QTemporaryDir& home) {
        std::ofstream dirs((home.path() + QStringLiteral("/user-dirs.dirs")).toStdString());
        dirs << "XDG_DESKTOP_DIR=\"" << home.path().toStdString() << "/desktop\"\n";
        dirs.close();
        return home.isValid() && dirs.good() &&
               setenv("XDG_CONFIG_HOME", home.path().toLocal8Bit().constData(), 1) == 0;
    }

    // Waits until every worker has returned, without touching the windows' contents.
    static void Settle(int timeoutMs = 10000) {
        ASSERT_TRUE(WaitUntil([] { return RunningWorkerCount() == 0; }, timeoutMs));
    }

    // Waits for the one box on screen, checks that it is the no-content message and closes it.
    static void ExpectNoContentMessage() {
        ASSERT_TRUE(WaitUntil([] { return OpenMessageBoxes().size() == 1; }, 10000));
        QMessageBox* box = OpenMessageBoxes().front();
        EXPECT_EQ(box->text(), QStringLiteral("未找到内容，请重试或更换关键词"));
        EXPECT_EQ(box->windowTitle(), QStringLiteral("信息："));
        EXPECT_EQ(box->icon(), QMessageBox::Critical);
        box->close();
        ASSERT_TRUE(WaitUntil([] { return OpenMessageBoxes().empty(); }));
    }

    TestSite site;
    BookSite books;
    std::unique_ptr<RawServer> raw;
    std::unique_ptr<SearchWindow> window;

private:
    int searches_ = 0;
};

}  // namespace moying::test
