// The reader's parsing of outside pages: index links, chapter content, the book's file name
// and its saving.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <vector>

#include "gbk.h"
#include "reader/book_file.h"
#include "reader/chapter_index.h"
#include "reader/chapter_text.h"

namespace moying::test {
namespace {

TEST(ChapterIndex, ListsTheLinksAfterTheFirstZhengWen) {
    const Text page =
        Gbk("<html><dd><a href=\"/b/0.html\">最新</a></dd>正文\r\n"
            "<dd><a href=\"/b/1.html\">第一章</a></dd>\r\n"
            "<DD><A HREF=\"2.html\">第二章</A></DD>\r\n"
            "<dd><a href=\"http://x/3.html\">第三章 &amp; 尾声 </a></dd>\r\n"
            "<dd><a href='/b/4.html'>单引号</a></dd>\r\n"
            "正文<dd><a href=\"/b/5.html\">第五章</a></dd></html>"
            "<dd><a href=\"/b/6.html\">页尾之后</a></dd>");
    const std::vector<ChapterLink> links = ChapterLinks(CutChapterIndex(page));
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"/b/1.html", "第一章"},
        {"2.html", "第二章"},
        {"http://x/3.html", "第三章 &amp; 尾声 "},
        {"/b/5.html", "第五章"},
    };
    ASSERT_EQ(links.size(), expected.size());
    for (size_t i = 0; i < links.size(); ++i) {
        EXPECT_EQ(links[i].address, expected[i].first) << i;
        EXPECT_EQ(Utf8(links[i].name), expected[i].second) << i;
    }
    // Without either marker there is nothing to list.
    EXPECT_TRUE(CutChapterIndex(Gbk("<dd><a href=\"1.html\">一</a></dd></html>")).empty());
    EXPECT_TRUE(CutChapterIndex(Gbk("正文<dd><a href=\"1.html\">一</a></dd>")).empty());
    EXPECT_TRUE(ChapterLinks("").empty());
}

TEST(ChapterText, IsTheContentDivisionCleanedIntoLines) {
    struct Case {
        const char* page;
        const char* text;
    };
    const Case cases[] = {
        {"<div id=\"content\"><p>甲</p><P>乙</P></div>", "\r\n甲\r\n\r\n乙\r\n"},
        // Cut at the first "</div>", nested or not.
        {"<div id=\"content\">甲<div>乙</div>丙</div>", "甲<div>乙"},
        // "</br>" goes in any case; the other forms of a line break become CR LF.
        {"<div id=\"content\">a</br>b</BR>c<br>d<br/>e</div>", "abc\r\nd\r\ne"},
        {"<div id=\"content\">x<fontcolor=red><b></b></font>y<font color=red><b></b></font></div>",
         "xy<font color=red><b></b></font>"},
        {"<div id=\"content\">www.biquge.com. Comes compile&nbsp;</div>", "www.biquge.. es pile "},
        // References are decoded after the cleanup pairs, so what they decode to stays.
        {"<div id=\"content\">&lt;p&gt;&amp;nbsp;&#67;OM</div>", "<p>&nbsp;COM"},
        {"<DIV ID=\"content\">甲</DIV>", ""},
        {"<div id='content'>甲</div>", ""},
        {"<div id=\"content\">甲", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utf8(ChapterTextOf(Gbk(c.page))), c.text) << c.page;
    }
}

TEST(BookFileName, IsOneSafeNameThatKeepsTheTitle) {
    struct Case {
        QString title;
        QString name;
    };
    const Case cases[] = {
        {QStringLiteral("斗破苍穹"), QStringLiteral("斗破苍穹.txt")},
        {QStringLiteral("../../x"), QStringLiteral("_._.._x.txt")},
        {QStringLiteral("a/b\\c"), QStringLiteral("a_b_c.txt")},
        {QStringLiteral(".."), QStringLiteral("_..txt")},
        {QStringLiteral("."), QStringLiteral("_.txt")},
        {QString(), QStringLiteral("_.txt")},
        {QStringLiteral("a\tb\nc\x7f"), QStringLiteral("a_b_c_.txt")},
        {QStringLiteral("何?谓:\"道\"<书>|*"), QStringLiteral("何_谓__道__书___.txt")},
        {QStringLiteral("《斗破》 第二部"), QStringLiteral("《斗破》 第二部.txt")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BookFileName(c.title), c.name) << c.title.toStdString();
    }
    // Long titles are cut by whole characters, leaving room within the file system's 255 bytes
    // for the temporary name that replacing the file takes (7 bytes more).
    const QString name = BookFileName(QString(300, QChar(u'书')));
    EXPECT_EQ(name, QString(81, QChar(u'书')) + QStringLiteral(".txt"));
    // The same for an EPUB book, whose extension takes one byte more.
    const QString epub = BookFileName(QString(300, QChar(u'书')), QStringLiteral(".epub"));
    EXPECT_EQ(epub, QString(81, QChar(u'书')) + QStringLiteral(".epub"));
    EXPECT_EQ(BookFileName(QStringLiteral("../x"), QStringLiteral(".epub")),
              QStringLiteral("_._x.epub"));
    const QString emoji =
        BookFileName(QString(40, QChar(u'a')) + QString::fromUtf8("\U0001F600").repeated(100));
    EXPECT_LE(emoji.toUtf8().size(), 248);
    EXPECT_FALSE(emoji.chopped(4).back().isHighSurrogate());
    // Always a name inside the desktop.
    EXPECT_EQ(BookFilePath(QStringLiteral("/home/u/桌面"), QStringLiteral("../../etc/passwd")),
              QStringLiteral("/home/u/桌面/_._.._etc_passwd.txt"));
}

// The name's budget is tried against the file system: every title of a length around the edge
// is saved, then saved again over its file, which replaces it.
TEST(SaveBook, SavesLongTitlesAgainOverTheirFile) {
    QTemporaryDir desktop;
    ASSERT_TRUE(desktop.isValid());
    const QString smile = QString::fromUtf8("\U0001F600");
    std::vector<QString> titles;
    for (int n = 240; n <= 256; ++n) {
        titles.push_back(QString(n, QChar(u'a')));
    }
    for (int n = 78; n <= 86; ++n) {
        titles.push_back(QString(n, QChar(u'书')));
        titles.push_back(QStringLiteral("a") + QString(n, QChar(u'书')));
        titles.push_back(QStringLiteral("ab") + QString(n, QChar(u'书')));
    }
    for (int n = 58; n <= 64; ++n) {
        titles.push_back(QStringLiteral("abc") + smile.repeated(n));
    }
    for (const QString& title : titles) {
        const QString path = BookFilePath(desktop.path(), title);
        SCOPED_TRACE(QFileInfo(path).fileName().toUtf8().size());
        QString error;
        ASSERT_TRUE(SaveBook(path, "first", &error)) << error.toStdString();
        ASSERT_TRUE(SaveBook(path, "second", &error)) << error.toStdString();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), QByteArrayLiteral("second"));
    }
}

}  // namespace
}  // namespace moying::test
