// The documents of an EPUB book and the file libzip writes of them.
#include "reader/epub_book.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>
#include <numeric>
#include <stdexcept>

#include "gbk.h"
#include "reader/epub_file.h"
#include "reader/epub_reading.h"

namespace moying::test {
namespace {

using namespace std::string_literals;

// What a chapter's document holds between its heading and its end.
std::string Paragraphs(const std::string& xhtml) {
    // 6 is the length of "</h1>\n", so the result starts right after the heading line.
    const size_t start = xhtml.find("</h1>\n");
    const size_t end = xhtml.find("</body>");
    EXPECT_NE(start, std::string::npos) << xhtml;
    return xhtml.substr(start + 6, end - start - 6);
}

// Each case's content is converted to GBK before EpubChapter reads it. The cases show what happens
// to each line: the full-width indent and leading spaces are dropped, and lines that are blank or
// hold only indent vanish. Markup characters are escaped, a tab becomes a space, and the other
// control characters are dropped.
TEST(EpubChapter, EachLineThatHoldsTextIsOneParagraphWithoutItsIndent) {
    struct Case {
        const char* what;
        std::string contentUtf8;
        std::string paragraphs;
    };
    // "甲\0乙"s uses the string literal suffix, so the zero byte stays inside the string instead of
    // ending it.
    const Case cases[] = {
        {"cleaned content", "\r\n　　山中。\r\n　　听雨\r\n", "<p>山中。</p>\n<p>听雨</p>\n"},
        {"blank lines and lines of indent only", "\r\n\r\n　　\r\n  \r\n甲\r\n\r\n", "<p>甲</p>\n"},
        {"any line ending", "甲\n乙\r丙\r\n丁", "<p>甲</p>\n<p>乙</p>\n<p>丙</p>\n<p>丁</p>\n"},
        {"spaces lead", " 　 甲 乙", "<p>甲 乙</p>\n"},
        {"markup characters", "a<b>&c\"d'", "<p>a&lt;b&gt;&amp;c&quot;d'</p>\n"},
        {"characters GBK lacks", "林𪚥、㐀、😀、€、ë、김", "<p>林𪚥、㐀、😀、€、ë、김</p>\n"},
        {"character references stay text", "&amp;&#x3000;", "<p>&amp;amp;&amp;#x3000;</p>\n"},
        {"control characters", "甲\x01乙\x1b丙\x7f丁\t戊\x0b", "<p>甲乙丙丁 戊</p>\n"},
        {"a zero byte", "甲\0乙"s, "<p>甲乙</p>\n"},
        {"a line of control characters", "\x01\x02\r\n甲", "<p>甲</p>\n"},
        {"no content", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Paragraphs(EpubChapter(Gbk("第1章"), Gbk(c.contentUtf8), 0)), c.paragraphs)
            << c.what;
    }
    // A byte that makes no GBK character is the replacement character, the text after it kept.
    EXPECT_EQ(Paragraphs(EpubChapter(Gbk("第1章"), "\x81", 0)), "<p>\uFFFD</p>\n");
    // The literal is split because a hex escape takes every hex digit after it: "\x80b" would be
    // one escape, not 0x80 followed by "b".
    EXPECT_EQ(Paragraphs(EpubChapter(Gbk("第1章"),
                                     "a\x80"
                                     "b",
                                     0)),
              "<p>a\uFFFDb</p>\n");
}

TEST(EpubChapter, TheNameIsTheTitleAndTheHeadingEscapedAndNeverEmpty) {
    // The name holds markup characters and a control byte. Both the title and the heading must
    // show them escaped, with the control byte gone.
    const std::string xhtml = EpubChapter(Gbk("第1章 <甲&乙>\x01"), Gbk("正文"), 0);
    EXPECT_NE(xhtml.find("<title>第1章 &lt;甲&amp;乙&gt;</title>"), std::string::npos) << xhtml;
    EXPECT_NE(xhtml.find("<h1>第1章 &lt;甲&amp;乙&gt;</h1>"), std::string::npos) << xhtml;
    // Empty, control-only and blank names all fall back to a numbered name from the index: index 2
    // gives "第3章".
    for (const std::string& name : {""s, "\x01\x02"s, "  "s}) {
        const std::string unnamed = EpubChapter(name, Gbk("正文"), 2);
        EXPECT_NE(unnamed.find("<title>第3章</title>"), std::string::npos) << unnamed;
        EXPECT_NE(unnamed.find("<h1>第3章</h1>"), std::string::npos) << unnamed;
    }
}

TEST(EpubStamp, TheIdentifierFollowsTheIndexAddressAndTheDateIsUtc) {
    const QDateTime when(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC);
    const EpubStamp stamp = MakeEpubStamp("http://127.0.0.1:8080/book/1/", when);
    // The identifier depends only on the address: nine days later it is the same, and another
    // address gives another.
    EXPECT_EQ(stamp.identifier,
              MakeEpubStamp("http://127.0.0.1:8080/book/1/", when.addDays(9)).identifier);
    EXPECT_NE(stamp.identifier, MakeEpubStamp("http://127.0.0.1:8080/book/2/", when).identifier);
    // substr(9) skips "urn:uuid:", which is nine characters. A SHA-1 version means a name-based
    // UUID, which is why the same address gives the same identifier.
    EXPECT_TRUE(QUuid::fromString(QString::fromStdString(stamp.identifier.substr(9))).version() ==
                QUuid::Sha1)
        << stamp.identifier;
    EXPECT_EQ(stamp.identifier.substr(0, 9), "urn:uuid:");
    EXPECT_EQ(stamp.modified, "2026-01-02T03:04:05Z");
    // The same instant given with a +8 hour offset still gives the same UTC text, so the date is
    // converted, not copied. An empty address is accepted.
    EXPECT_EQ(MakeEpubStamp("", when.toOffsetFromUtc(8 * 3600)).modified, "2026-01-02T03:04:05Z");
}

// Twelve chapters. Index 4 has markup in its name, and index 7 has an empty name that must come
// out as "第8章". The address carries "&" and a query, which must survive into the package document.
class EpubFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        path = QDir(folder.path()).filePath(QStringLiteral("书.epub"));
        book.title = Gbk("山中听雨");
        book.author = Gbk("林晚舟");
        book.indexAddress = "http://127.0.0.1:8080/book/1/?a=1&b=2";
        for (int i = 1; i <= 12; ++i) {
            book.chapters.push_back(
                {Gbk("第" + std::to_string(i) + "章"), std::to_string(i) + ".html", {}});
        }
        book.chapters[4].name = Gbk("第5章 <夜雨>&");
        book.chapters[7].name = "";
        // One stamp per test, shared by every Write in it.
        stamp = MakeEpubStamp(book.indexAddress, QDateTime::currentDateTimeUtc());
    }

    bool Write(const EpubChapterText& textOf, QString* error = nullptr) {
        return WriteEpubFile(path, book, stamp, textOf, error);
    }
    // Content for chapter index n, with the name number n+1: index 0 gives "第1章的正文。".
    static std::optional<Text> NumberedText(size_t chapter) {
        return Gbk("\r\n　　第" + std::to_string(chapter + 1) + "章的正文。\r\n");
    }
    // Used to show that no temporary file is left beside the book.
    QStringList FilesInFolder() const { return QDir(folder.path()).entryList(QDir::Files); }

    QTemporaryDir folder;
    QString path;
    Book book;
    EpubStamp stamp;
};

// Reads the first local ZIP header. Offset 8 is the method, 0 meaning stored; 18 and 22 are the
// compressed and real sizes; 26 and 28 are the lengths of the name and the extra field. The name
// starts at 30 and the data at 38.
TEST_F(EpubFileTest, TheMimetypeEntryComesFirstStoredWithoutExtraField) {
    ASSERT_TRUE(Write(&NumberedText));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.read(64);
    // ZIP fields are little-endian, so the second byte is the high one.
    const auto le16 = [&](int at) {
        return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1])
                                                           << 8;
    };
    EXPECT_EQ(bytes.left(4), QByteArray("PK\x03\x04"));
    EXPECT_EQ(le16(8), 0) << "stored";
    // 20 is the length of "application/epub+zip".
    EXPECT_EQ(le16(18), 20) << "compressed size";
    EXPECT_EQ(le16(22), 20) << "size";
    EXPECT_EQ(le16(26), 8) << "name length";
    EXPECT_EQ(le16(28), 0) << "extra field length";
    EXPECT_EQ(bytes.mid(30, 8), QByteArray("mimetype"));
    EXPECT_EQ(bytes.mid(38, 20), QByteArray("application/epub+zip"));
    // 30 + 8 + 20 = 58: the next entry's header must follow at once.
    EXPECT_EQ(bytes.mid(58, 4), QByteArray("PK\x03\x04")) << "nothing after it";
}

TEST_F(EpubFileTest, EveryContentsListNamesEveryChapterInOrder) {
    std::vector<size_t> asked;
    // Records the order of the calls, and checks on each call that the final file does not exist
    // yet.
    ASSERT_TRUE(Write([&](size_t chapter) {
        asked.push_back(chapter);
        // The file appears only complete.
        EXPECT_FALSE(QFile::exists(path));
        return NumberedText(chapter);
    }));
    std::vector<size_t> inOrder(book.chapters.size());
    std::iota(inOrder.begin(), inOrder.end(), 0);
    EXPECT_EQ(asked, inOrder) << "each chapter once, in order";
    EXPECT_EQ(FilesInFolder(), QStringList{QStringLiteral("书.epub")});

    const std::vector<EpubEntry> entries = ReadEpub(path);
    // Six entries come before the chapters, the first being mimetype, so chapter i is entry 6 + i.
    ASSERT_EQ(entries.size(), 6 + book.chapters.size());
    EXPECT_EQ(entries[0].name, "mimetype");
    ContentsList expected;
    for (size_t i = 0; i < book.chapters.size(); ++i) {
        const std::string file = EpubChapterName(i);
        // The label is the unescaped name. Index 7's empty name falls back to "第8章", the same as
        // the numbered labels.
        const std::string label = i == 4 ? "第5章 <夜雨>&" : "第" + std::to_string(i + 1) + "章";
        expected.emplace_back(file, label);
        const EpubEntry& entry = entries[6 + i];
        EXPECT_EQ(entry.name, "OEBPS/" + file);
        // The chapters are deflated, unlike mimetype, which is stored.
        EXPECT_EQ(entry.method, ZIP_CM_DEFLATE);
        EXPECT_EQ(ElementText(entry.bytes, QStringLiteral("h1")), label);
        EXPECT_EQ(ElementText(entry.bytes, QStringLiteral("p")),
                  "第" + std::to_string(i + 1) + "章的正文。");
    }
    EXPECT_EQ(NavigationList(EntryText(entries, "OEBPS/nav.xhtml")), expected);
    EXPECT_EQ(NcxList(EntryText(entries, "OEBPS/toc.ncx")), expected);
    std::vector<std::string> files;
    for (const auto& [file, label] : expected) {
        files.push_back(file);
    }
    const std::string opf = EntryText(entries, "OEBPS/content.opf");
    // The spine must list the chapter files in the same order as both contents lists.
    EXPECT_EQ(SpineList(opf), files);

    EXPECT_EQ(ElementText(opf, QStringLiteral("dc:title")), "山中听雨");
    EXPECT_EQ(ElementText(opf, QStringLiteral("dc:creator")), "林晚舟");
    EXPECT_EQ(ElementText(opf, QStringLiteral("dc:language")), "zh-CN");
    // The "&" in the address must come back intact after escaping.
    EXPECT_EQ(ElementText(opf, QStringLiteral("dc:source")), book.indexAddress);
    EXPECT_EQ(ElementText(opf, QStringLiteral("dc:identifier")), stamp.identifier);
    EXPECT_NE(EntryText(entries, "OEBPS/toc.ncx").find("\"dtb:uid\" content=\"" + stamp.identifier),
              std::string::npos);
}

// Markup characters, control characters, a zero byte, bytes that make no character and characters
// GBK lacks (kept), in names and texts alike, still make a book epubcheck finds no fault in.
TEST_F(EpubFileTest, AHostileChapterStillMakesAFaultlessBook) {
    // The control byte in the title is expected to be dropped, and the markup kept as text.
    book.title = Gbk("<书&名>\x01");
    book.chapters[0].name = Gbk("第1章 <甲> & \"乙\"\x02\x7f 林𪚥😀");
    // A byte pair that makes no GBK character serves as a whole chapter name.
    book.chapters[1].name = "\x81\x30";
    const Text hostile =
        Gbk("\r\n　　a<b>&c&amp;\x01\x08\x1b\x7f丁\t戊 林𪚥㐀😀€\r\n\x0c\r\n"s) + "\0\x80\xff\x81"s;
    ASSERT_TRUE(Write([&](size_t chapter) -> std::optional<Text> {
        // Chapters 0 and 1 get the hostile text; the rest get normal content.
        return chapter < 2 ? hostile : *NumberedText(chapter);
    }));
    const std::vector<EpubEntry> entries = ReadEpub(path);
    EXPECT_EQ(ElementText(EntryText(entries, "OEBPS/content.opf"), QStringLiteral("dc:title")),
              "<书&名>");
    // \x02 and \x7f vanish from the label, while the characters GBK lacks stay.
    EXPECT_EQ(NavigationList(EntryText(entries, "OEBPS/nav.xhtml"))[0].second,
              "第1章 <甲> & \"乙\" 林𪚥😀");
    EXPECT_NE(EntryText(entries, "OEBPS/" + EpubChapterName(0)).find("丁 戊 林𪚥㐀😀€"),
              std::string::npos);
    const EpubCheckResult check = RunEpubCheck(path);
    EXPECT_TRUE(check.passed) << check.output;
}

TEST_F(EpubFileTest, ABookWithoutAuthorHasNoCreator) {
    book.author.clear();
    ASSERT_TRUE(Write(&NumberedText));
    const std::vector<EpubEntry> entries = ReadEpub(path);
    EXPECT_EQ(EntryText(entries, "OEBPS/content.opf").find("dc:creator"), std::string::npos);
}

// Whatever stops the writing midway, the file of that name stays as it was and nothing else is
// left beside it.
TEST_F(EpubFileTest, AWriteStoppedMidwayLeavesTheEarlierFileAlone) {
    // A complete file is written, then cut to 100 bytes. Any replacement would change that size,
    // so the size shows whether the old file was touched.
    ASSERT_TRUE(Write(&NumberedText));
    QFile::resize(path, 100);
    const auto stopAtFive = [](size_t chapter) -> std::optional<Text> {
        // nullopt at chapter 5 must make Write fail and set an error message.
        if (chapter == 5) {
            return std::nullopt;
        }
        return NumberedText(chapter);
    };
    QString error;
    EXPECT_FALSE(Write(stopAtFive, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(QFileInfo(path).size(), 100);
    EXPECT_EQ(FilesInFolder(), QStringList{QStringLiteral("书.epub")});

    const auto throwAtFive = [](size_t chapter) -> std::optional<Text> {
        if (chapter == 5) {
            throw std::runtime_error("chapter five");
        }
        return NumberedText(chapter);
    };
    // The exception passes out of Write, yet the old file and the folder stay as they were.
    EXPECT_THROW(Write(throwAtFive), std::runtime_error);
    EXPECT_EQ(QFileInfo(path).size(), 100);
    EXPECT_EQ(FilesInFolder(), QStringList{QStringLiteral("书.epub")});
}

TEST_F(EpubFileTest, AFailedWriteSaysWhy) {
    // The folder the file goes to is a file.
    QFile blocker(QDir(folder.path()).filePath(QStringLiteral("桌面")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    path = QDir(blocker.fileName()).filePath(QStringLiteral("书.epub"));
    QString error;
    EXPECT_FALSE(Write(&NumberedText, &error));
    EXPECT_FALSE(error.isEmpty());

    // A book without chapters is not written.
    path = QDir(folder.path()).filePath(QStringLiteral("空.epub"));
    // With no chapters Write returns false and creates nothing at that path.
    book.chapters.clear();
    EXPECT_FALSE(Write(&NumberedText, &error));
    EXPECT_FALSE(QFile::exists(path));
}

}  // namespace
}  // namespace moying::test
