// Every demo book packed by the reader, chapters read and fetched ahead first, is exactly the book
// the demo site prints, bytes for bytes.
#include <gtest/gtest.h>
#include <iconv.h>

#include <QDir>
#include <algorithm>
#include <array>
#include <cerrno>

#include "demo/book_catalog.h"
#include "demo/demo_server.h"
#include "reader/reader_library_fixture.h"

namespace moying::test {
namespace {

constexpr int kLettersBook = 5;  // the book with characters GBK lacks
constexpr const char* kGb18030Note = "（书中有 GBK 以外的字，按 GB18030 保存）";

// The bytes iconv's GB18030 writes for UTF-8 text, asked in one go.
std::string Gb18030(const std::string& utf8) {
    const iconv_t cd = iconv_open("GB18030", "UTF-8");
    std::string out;
    std::string in = utf8;
    char* inPtr = in.data();
    std::size_t inLeft = in.size();
    std::array<char, 4096> buffer;
    while (inLeft > 0) {
        char* outPtr = buffer.data();
        std::size_t outLeft = buffer.size();
        const std::size_t result = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        out.append(buffer.data(), outPtr);
        if (result == static_cast<std::size_t>(-1) && errno != E2BIG) {
            ADD_FAILURE() << "iconv stopped at byte " << in.size() - inLeft;
            break;
        }
    }
    iconv_close(cd);
    return out;
}

// One book per test: the long one alone takes a while on a slow (sanitized) build.
class DemoBooksPackTest : public ReaderLibraryTest, public ::testing::WithParamInterface<int> {};

TEST_P(DemoBooksPackTest, TheBookPacksToTheBytesTheSitePrints) {
    demo::DemoServer server;
    const demo::DemoBook& book = *demo::FindDemoBook(GetParam());
    OpenBookAt(server.Base() + "/book/" + std::to_string(book.id) + "/", book.title.c_str());
    Settle();
    // Some chapters come from the cache: the one read and those fetched ahead of it.
    Button("下一章")->click();
    Settle();
    Button("打包")->click();
    ASSERT_TRUE(WaitUntil([&] { return !reader->IsPacking(); }, 110000));
    Settle();
    EXPECT_TRUE(DesktopFile(QString::fromStdString(book.title + ".txt")) ==
                demo::ExpectedPackedBook(book.id))
        << Status().toStdString();
    // Only the book with characters GBK lacks is said to be saved as GB18030.
    EXPECT_TRUE(Status().startsWith(QString::fromUtf8("下载完成，请到桌面查看：")));
    EXPECT_EQ(Status().endsWith(QString::fromUtf8(kGb18030Note)), book.id == kLettersBook)
        << Status().toStdString();
}

INSTANTIATE_TEST_SUITE_P(EveryDemoBook, DemoBooksPackTest, ::testing::Values(1, 2, 3, 4, 5));

// The letters book is served in UTF-8 with extension A and B ideographs, an emoji, Korean,
// accented letters and the euro sign: the reader shows them all, and the packed file holds
// them as GB18030, which for every other character is GBK.
TEST_F(ReaderLibraryTest, TheLettersBookKeepsEveryCharacterOnScreenAndInTheFile) {
    demo::DemoServer server;
    const demo::DemoBook& book = *demo::FindDemoBook(kLettersBook);
    OpenBookAt(server.Base() + "/book/5/", book.title.c_str());
    Settle();
    for (const char* shown : {"林𪚥", "林㐀", "“?”"}) {
        EXPECT_TRUE(ShownText().contains(QString::fromUtf8(shown))) << shown;
    }
    EXPECT_FALSE(ShownText().contains(QChar(0xFFFD)));
    Button("下一章")->click();
    Settle();
    EXPECT_TRUE(ShownText().contains(QString::fromUtf8("서울和一个陌生的名字：김민지")));
    bool listed = false;
    for (int row = 0; row < List()->RowCount(); ++row) {
        listed = listed || List()->CellText(row, 1) == Gbk("第二章 서울来的信");
    }
    EXPECT_TRUE(listed);

    Button("打包")->click();
    ASSERT_TRUE(WaitUntil([&] { return !reader->IsPacking(); }, 110000));
    Settle();
    std::string utf8;
    for (const demo::DemoChapter& chapter : book.chapters) {
        utf8 += chapter.name + "\r\n\r\n" + demo::CleanedContent(chapter) + "\r\n\r\n";
    }
    const std::string packed = DesktopFile(QString::fromStdString(book.title + ".txt"));
    EXPECT_TRUE(packed == Gb18030(utf8));
    for (const char* bytes : {"\x98\x35\xEE\x37",  // 𪚥
                              "\x81\x39\xEE\x39",  // 㐀
                              "\x94\x39\xFC\x36",  // 😀
                              "\x83\x31\xF3\x39",  // 서
                              "\x81\x30\x8B\x32",  // ö
                              "3.50 \xA2\xE3"}) {  // €
        EXPECT_NE(packed.find(bytes), std::string::npos) << testing::PrintToString(bytes);
    }
    // The one question mark is the one the text writes: no character became one.
    EXPECT_EQ(std::count(packed.begin(), packed.end(), '?'), 1);
    EXPECT_EQ(Status(), QString::fromUtf8("下载完成，请到桌面查看：") +
                            QDir(desktop).filePath(QString::fromStdString(book.title + ".txt")) +
                            QString::fromUtf8(kGb18030Note));
}

}  // namespace
}  // namespace moying::test
