// Packing a whole book into one GBK file on the desktop.
#include "reader/pack_book.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QProgressBar>
#include <cerrno>
#include <cstring>
#include <new>

#include "reader/reader_fixture.h"

namespace moying::test {
namespace {

// The bytes the packed file of these chapters must hold.
std::string ExpectedBook(const std::vector<TestChapter>& chapters,
                         const std::vector<std::string>& texts) {
    // Each chapter becomes its GBK name, two CRLFs, its GBK text and two more CRLFs, in list
    // order. texts is indexed alongside chapters and must hold at least as many entries.
    std::string book;
    for (size_t i = 0; i < chapters.size(); ++i) {
        book += Gbk(chapters[i].name) + "\r\n\r\n" + Gbk(texts[i]) + "\r\n\r\n";
    }
    return book;
}

// Adds to the reader fixture a packing helper and the status text a finished packing must show.
class PackBookTest : public ReaderTest {
protected:
    // Clicks "打包" and waits until the packing has ended.
    void Pack() {
        Button("打包")->click();
        // The button is disabled right after the click. That shows a packing has started and
        // blocks a second one until Settle lets it end.
        EXPECT_FALSE(Button("打包")->isEnabled()) << "one packing at a time";
        Settle();
        EXPECT_TRUE(Button("打包")->isEnabled());
    }

    // The full desktop path of the file is part of the message, not just its name.
    QString Done(const QString& name) const {
        return QStringLiteral("下载完成，请到桌面查看：") + QDir(desktop).filePath(name);
    }
};

TEST_F(PackBookTest, WritesTheWholeBookFromChapterOneInGbk) {
    std::vector<TestChapter> chapters = NumberedChapters(3);
    // Unbalanced and nested tags. The expected text below keeps "<div>嵌套" literally and has
    // nothing of the trailing "丢失".
    chapters[1].content = "<p>一</p>二</br>三<div>嵌套</div>丢失";
    // Book 1 is opened first, so packing must take the chapters of book 2, the one open last,
    // under its title.
    ServeGbkBook(site, "/book/1/", NumberedChapters(1));
    ServeGbkBook(site, "/book/2/", chapters);
    OpenAndSettle("/book/1/");
    OpenAndSettle("/book/2/", "斗破苍穹");
    // Chapter 3 read, the list reversed.
    DoubleClickRow(2);
    Settle();
    OrderButton()->click();
    ASSERT_EQ(OrderButton()->text(), QStringLiteral("正序"));
    ASSERT_EQ(RowLabel(), "0");

    Pack();
    const std::string expected = ExpectedBook(
        chapters, {"\r\n第1章的正文。\r\n", "\r\n一\r\n二三<div>嵌套", "\r\n第3章的正文。\r\n"});
    EXPECT_EQ(DesktopFile(QStringLiteral("斗破苍穹.txt")), expected);
    EXPECT_EQ(Status(), Done(QStringLiteral("斗破苍穹.txt")));
    // The list is back in chapter order and the box shows the whole book.
    EXPECT_EQ(Numbers(), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(OrderButton()->text(), QStringLiteral("倒序"));
    // The box shows the packed book decoded back from GBK, with each CRLF turned into a single
    // newline.
    EXPECT_EQ(ShownText(), QString::fromStdU16String(GbkToU16(expected))
                               .replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    EXPECT_TRUE(Control<QProgressBar>("打包进度")->isHidden());

    // Packing again replaces the file with the same bytes.
    QFile::resize(QDir(desktop).filePath(QStringLiteral("斗破苍穹.txt")), 1);
    Pack();
    EXPECT_EQ(DesktopFile(QStringLiteral("斗破苍穹.txt")), expected);

    // Chapter 3, shown before, is still current; the chapter loaded next replaces the book.
    EXPECT_EQ(RowLabel(), "2");
    Button("上一章")->click();
    Settle();
    EXPECT_EQ(Title(), QStringLiteral("第2章"));
    EXPECT_EQ(ShownText(), QStringLiteral("\n一\n二三<div>嵌套"));
}

TEST_F(PackBookTest, LineBreakTagsAndCharacterReferencesAreShownAndPackedAsText) {
    std::vector<TestChapter> chapters = NumberedChapters(1);
    chapters[0].content =
        "&nbsp;&nbsp;&nbsp;&nbsp;甲<br /><br />&nbsp;&nbsp;&nbsp;&nbsp;乙&amp;&#x3000;丙<BR>";
    ServeGbkBook(site, "/book/1/", chapters);
    OpenAndSettle("/book/1/");
    EXPECT_EQ(ShownText(), QStringLiteral("    甲\n\n    乙&\u3000丙\n"));

    Pack();
    EXPECT_EQ(DesktopFile(QStringLiteral("斗破苍穹.txt")),
              ExpectedBook(chapters, {"    甲\r\n\r\n    乙&\u3000丙\r\n"}));
}

// Title and chapters always come from the same book, and a book without chapters, whatever
// the reason, writes no file: neither another book's chapters nor an empty file under its name.
TEST_F(PackBookTest, ABookWithoutChaptersIsNotPacked) {
    ServeGbkBook(site, "/book/1/", NumberedChapters(2));
    ServeGbkBook(site, "/book/2/", NumberedChapters(3));
    site.SetPage("/empty/", Gbk("<html>正文<p>暂无章节</p></html>"));
    OpenAndSettle("/book/2/", "第二本");
    Pack();
    const std::string good = DesktopFile(QStringLiteral("第二本.txt"));
    // GBK takes two bytes for each Chinese character and one for the digit, so "第1章" fills the
    // first 5 bytes.
    ASSERT_EQ(good.substr(0, 5), Gbk("第1章"));
    OpenAndSettle("/book/1/");

    // Each case must start nothing: no request, no packing, a status naming the lack, and the
    // earlier good file left as the only file on the desktop.
    const auto packNothing = [&] {
        const size_t requests = site.Requests().size();
        Button("打包")->click();
        EXPECT_TRUE(Button("打包")->isEnabled());
        EXPECT_FALSE(reader->IsPacking());
        EXPECT_EQ(Status(), QStringLiteral("没有可打包的章节"));
        EXPECT_EQ(site.Requests().size(), requests);
        EXPECT_EQ(DesktopFile(QStringLiteral("第二本.txt")), good);
        EXPECT_EQ(QDir(desktop).entryList(QDir::Files).size(), 1);
    };
    {
        SCOPED_TRACE("index on its way");
        site.Hold("/book/2/");
        OpenBook("/book/2/", "第二本");
        // /book/2/ was fetched once at the first opening, so a count of 2 means the second fetch
        // is now held.
        ASSERT_TRUE(WaitUntil([&] { return site.RequestCount("/book/2/") == 2; }));
        packNothing();
        site.Release();
    }
    {
        SCOPED_TRACE("index not found");
        // /missing/ is never served, so a message box opens. It is closed before checking.
        OpenBook("/missing/", "第二本");
        ASSERT_TRUE(WaitUntil([] { return OpenMessageBoxes().size() == 1; }));
        OpenMessageBoxes().front()->close();
        Settle();
        packNothing();
    }
    {
        SCOPED_TRACE("index without chapters");
        OpenBook("/empty/", "第二本");
        ExpectNotice("未找到内容，请重试或更换关键词", "信息：", QMessageBox::Critical);
        Settle();
        packNothing();
    }
    {
        SCOPED_TRACE("shown, no index asked for");
        // ShowBook sets the title without fetching an index, so there are no chapters behind the
        // title.
        reader->ShowBook(Gbk("第二本"));
        packNothing();
    }
}

TEST_F(PackBookTest, HostileTitlesLandSafelyOnTheDesktop) {
    ServeGbkBook(site, "/book/1/", NumberedChapters(1));
    struct Case {
        const char* title;
        const char* file;
    };
    // By the table, each '/' and a leading '.' become '_'. For example, ".." becomes "_." and then
    // "_..txt" once ".txt" is added.
    for (const Case& c : {Case{"../../x", "_._.._x.txt"}, Case{"a/b", "a_b.txt"},
                          Case{"..", "_..txt"}, Case{"...", "_...txt"}}) {
        OpenAndSettle("/book/1/", c.title);
        Pack();
        EXPECT_EQ(DesktopFile(QString::fromUtf8(c.file)).substr(0, 5), Gbk("第1章")) << c.title;
    }
    // Nothing landed outside the desktop.
    EXPECT_EQ(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 2);
    EXPECT_EQ(QDir(desktop).entryList(QDir::Files).size(), 4);
}

// A chapter that cannot be had never passes as done: the good file stays, and the person may
// still save the book with the chapters that are missing marked where they stand.
TEST_F(PackBookTest, MissingChaptersLeaveTheFileAloneUnlessSavedAnyway) {
    const std::vector<TestChapter> chapters = NumberedChapters(4);
    ServeGbkBook(site, "/book/1/", chapters);
    OpenAndSettle("/book/1/");
    Pack();
    const std::string good = DesktopFile(QStringLiteral("斗破苍穹.txt"));
    ASSERT_EQ(good, ExpectedBook(chapters, {"\r\n第1章的正文。\r\n", "\r\n第2章的正文。\r\n",
                                            "\r\n第3章的正文。\r\n", "\r\n第4章的正文。\r\n"}));

    // One chapter page without the text part and one empty page, so two chapters count as missing.
    site.SetPage("/book/1/2.html", Gbk("<html>没有正文</html>"));
    site.SetPage("/book/1/3.html", "", "text/html");
    // An ASSERT failing in this lambda returns only from the lambda. The test then goes on to the
    // answer-dependent checks.
    const auto packAndAnswer = [&](const char* buttonUtf8) {
        Button("打包")->click();
        ASSERT_TRUE(WaitUntil([] { return OpenMessageBoxes().size() == 1; }));
        EXPECT_EQ(Status(), QStringLiteral("有 2 章未能下载，书没有保存"));
        EXPECT_TRUE(Button("打包")->isEnabled());
        QMessageBox* box = OpenMessageBoxes().front();
        EXPECT_TRUE(box->text().startsWith(QStringLiteral("2 章未能下载，书没有保存。")));
        EXPECT_EQ(box->button(QMessageBox::Yes)->text(), QStringLiteral("仍然保存"));
        EXPECT_EQ(box->button(QMessageBox::No)->text(), QStringLiteral("不保存"));
        // No is the default, so pressing Enter keeps the good file untouched.
        EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
        EXPECT_EQ(DesktopFile(QStringLiteral("斗破苍穹.txt")), good);
        QString button = QString::fromUtf8(buttonUtf8);
        box->button(button == QStringLiteral("仍然保存") ? QMessageBox::Yes : QMessageBox::No)
            ->click();
        Settle();
    };
    packAndAnswer("不保存");
    EXPECT_EQ(DesktopFile(QStringLiteral("斗破苍穹.txt")), good);

    packAndAnswer("仍然保存");
    EXPECT_EQ(DesktopFile(QStringLiteral("斗破苍穹.txt")),
              ExpectedBook(chapters, {"\r\n第1章的正文。\r\n", "（本章未能下载）",
                                      "（本章未能下载）", "\r\n第4章的正文。\r\n"}));
    EXPECT_EQ(Status(), QStringLiteral("已保存，缺少 2 章：") +
                            QDir(desktop).filePath(QStringLiteral("斗破苍穹.txt")));
}

TEST_F(PackBookTest, ASaveOntoADesktopThatIsAFileNamesThePathAndTheSystemsReason) {
    ServeGbkBook(site, "/book/1/", NumberedChapters(1));
    OpenAndSettle("/book/1/");
    const QString path = QDir(desktop).filePath(QStringLiteral("斗破苍穹.txt"));
    // The reason is the system's strerror text for the given errno, decoded as local 8-bit, inside
    // full-width brackets.
    const auto failedWith = [&](int error) {
        return QStringLiteral("保存失败：") + path + QStringLiteral("（") +
               QString::fromLocal8Bit(std::strerror(error)) + QStringLiteral("）");
    };

    // The desktop is a file: nothing can be written into it.
    QFile blocker(desktop);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Pack();
    EXPECT_TRUE(Status() == failedWith(EEXIST) || Status() == failedWith(ENOTDIR))
        << Status().toStdString();
}

TEST_F(PackBookTest, ASaveIntoAReadOnlyDesktopNamesThePathAndTheSystemsReason) {
    ServeGbkBook(site, "/book/1/", NumberedChapters(1));
    OpenAndSettle("/book/1/");
    const QString path = QDir(desktop).filePath(QStringLiteral("斗破苍穹.txt"));
    // Read-only to its owner, unless that is root, who may write anyway.
    ASSERT_TRUE(QDir().mkpath(desktop));
    ASSERT_TRUE(QFile::setPermissions(desktop, QFile::ReadOwner | QFile::ExeOwner));
    // Root passes the access check despite the mode, so the permissions are restored and the test
    // is skipped.
    if (::access(QFile::encodeName(desktop).constData(), W_OK) == 0) {
        QFile::setPermissions(desktop, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        GTEST_SKIP() << "a read-only directory is writable to this user";
    }
    Pack();
    // Write permission is restored right after the packing and before any check, so no failing
    // check leaves the directory read-only.
    QFile::setPermissions(desktop, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(Status().startsWith(QStringLiteral("保存失败：") + path + QStringLiteral("（")))
        << Status().toStdString();
    // The status must be longer than the prefix, path and brackets together, so the system's
    // reason is not empty.
    EXPECT_GT(Status().size(), QStringLiteral("保存失败：（）").size() + path.size());
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(PackBookTest, APackingWorkerThatThrowsLeavesTheReaderUsable) {
    ServeGbkBook(site, "/book/1/", NumberedChapters(2));
    OpenAndSettle("/book/1/");
    // Stderr is captured to check that the worker's exception gets logged with its type.
    testing::internal::CaptureStderr();
    // The packing is started with a worker that throws, in place of the usual one.
    PackBook(*reader, [](const PackJob&) { throw std::bad_alloc(); });
    EXPECT_FALSE(Button("打包")->isEnabled()) << "one packing at a time";
    Settle();
    EXPECT_TRUE(Button("打包")->isEnabled());
    const std::string logged = testing::internal::GetCapturedStderr();

    EXPECT_NE(logged.find("packing a book"), std::string::npos) << logged;
    EXPECT_NE(logged.find("std::bad_alloc"), std::string::npos) << logged;
    EXPECT_EQ(Status(), QStringLiteral("打包失败：std::bad_alloc"));
    EXPECT_TRUE(Control<QProgressBar>("打包进度")->isHidden());
    EXPECT_FALSE(reader->IsPacking());

    // The next packing runs as ever.
    Pack();
    EXPECT_EQ(Status(), Done(QStringLiteral("斗破苍穹.txt")));
    EXPECT_EQ(DesktopFile(QStringLiteral("斗破苍穹.txt")).substr(0, 5), Gbk("第1章"));
}

TEST_F(PackBookTest, TheWindowsStayInUseAndAnotherBookCannotChangeTheFile) {
    const std::vector<TestChapter> chapters = NumberedChapters(3);
    ServeGbkBook(site, "/book/1/", chapters);
    ServeGbkBook(site, "/book/2/", NumberedChapters(5));
    OpenAndSettle("/book/1/");
    site.Hold("/book/1/2.html");
    Button("打包")->click();
    // The chapters on either side of the one held come meanwhile.
    ASSERT_TRUE(WaitUntil([&] { return Control<QProgressBar>("打包进度")->value() == 2; }));
    EXPECT_EQ(site.RequestCount("/book/1/2.html"), 1);
    EXPECT_TRUE(Status().startsWith(QStringLiteral("正在加载 第"))) << Status().toStdString();

    // Meanwhile the user opens another book and reads in it.
    reader->ShowBook(Gbk("另一本"));
    // Another book is opened by hand while the packing runs: a new title, an index URL and an
    // index load.
    BookIndexUrl.Set(site.Base() + "/book/2/");
    StartLoadChapterIndex(*reader);
    ASSERT_TRUE(WaitUntil([&] { return Title() == QStringLiteral("第1章"); }));
    EXPECT_EQ(ShownText(), QStringLiteral("\n第1章的正文。\n"));
    OrderButton()->click();
    // Toggling the order does not re-enable packing while one still runs.
    EXPECT_FALSE(Button("打包")->isEnabled());
    // Closing the reader only hides it: the book is still written.
    EXPECT_FALSE(reader->close());

    site.Release();
    Settle();
    // The file holds book 1's chapters under its title, though another book was opened before the
    // held chapter came.
    EXPECT_EQ(DesktopFile(QStringLiteral("斗破苍穹.txt")),
              ExpectedBook(chapters, {"\r\n第1章的正文。\r\n", "\r\n第2章的正文。\r\n",
                                      "\r\n第3章的正文。\r\n"}));
    EXPECT_EQ(ShownText(), QStringLiteral("\n第1章的正文。\n")) << "the chapter read stays";
    EXPECT_EQ(Title(), QStringLiteral("第1章"));
    EXPECT_EQ(Status(), Done(QStringLiteral("斗破苍穹.txt"))) << "the packing still says so";
    EXPECT_FALSE(QFile::exists(QDir(desktop).filePath(QStringLiteral("另一本.txt"))));
}

}  // namespace
}  // namespace moying::test
