// The demo site's books: their shape, their text, and the packed book stated from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>

#include "demo/book_catalog.h"
#include "demo/demo_pages.h"
#include "gbk.h"
#include "text/code_page.h"

namespace moying::demo {
namespace {

using test::Gbk;

// ASCII case-insensitive byte search. The cast to unsigned char keeps bytes above 0x7F, such as
// those of multi-byte UTF-8 characters, out of the negative range that tolower does not accept.
bool HoldsIgnoringCase(std::string_view text, std::string_view word) {
    return std::search(text.begin(), text.end(), word.begin(), word.end(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           }) != text.end();
}

// Every text of a book that ends up on a page, with what it is, for failure messages.
std::vector<std::pair<std::string, std::string>> TextsOf(const DemoBook& book) {
    // Each text is labelled, and paragraph lines carry their chapter's name, so a failure points
    // to the chapter.
    std::vector<std::pair<std::string, std::string>> texts = {
        {"title", book.title},   {"author", book.author}, {"category", book.category},
        {"status", book.status}, {"intro", book.intro},   {"updated", book.updated},
    };
    for (const DemoChapter& chapter : book.chapters) {
        texts.emplace_back("chapter name", chapter.name);
        for (const auto& paragraph : chapter.paragraphs) {
            for (const std::string& line : paragraph) {
                texts.emplace_back(chapter.name, line);
            }
        }
    }
    return texts;
}

TEST(DemoCatalog, HoldsASmallGbkBookAUtf8BookAndALongGbkBook) {
    const std::vector<DemoBook>& books = DemoBooks();
    ASSERT_EQ(books.size(), 5u);
    std::set<std::string> keys;
    // Ids run 1, 2, 3 in catalog order, FindDemoBook hands back the catalog's own element, and
    // keys are distinct, non-empty and lowercase ASCII.
    for (size_t i = 0; i < books.size(); ++i) {
        const DemoBook& book = books[i];
        EXPECT_EQ(book.id, static_cast<int>(i) + 1);
        EXPECT_EQ(FindDemoBook(book.id), &book);
        EXPECT_FALSE(book.key.empty());
        EXPECT_TRUE(std::all_of(book.key.begin(), book.key.end(), [](char c) {
            return c >= 'a' && c <= 'z';
        })) << book.key;
        EXPECT_TRUE(keys.insert(book.key).second) << book.key;
        EXPECT_FALSE(book.chapters.empty());
        EXPECT_GT(book.characterCount, 0);
    }
    // Ids outside 1 to size give null.
    EXPECT_EQ(FindDemoBook(0), nullptr);
    EXPECT_EQ(FindDemoBook(static_cast<int>(books.size()) + 1), nullptr);

    const DemoBook& small = books[0];
    EXPECT_EQ(small.charset, PageCharset::kGbk);
    EXPECT_EQ(small.chapters.size(), 20u);
    EXPECT_EQ(small.title, "山中听雨");
    EXPECT_EQ(small.key, "shanzhongtingyu");

    EXPECT_EQ(books[1].charset, PageCharset::kUtf8);
    EXPECT_GE(books[1].chapters.size(), 5u);

    EXPECT_EQ(books[2].charset, PageCharset::kGbk);
    EXPECT_GE(books[2].chapters.size(), 3000u);
    // rfind(x, 0) == 0 tests that the name starts with x: the first and last chapter numbers in
    // numerals, followed by a space.
    EXPECT_EQ(books[2].chapters.front().name.rfind("第一章 ", 0), 0u);
    EXPECT_EQ(books[2].chapters.back().name.rfind("第三千二百一十章 ", 0), 0u);
}

// Book 5 is served in UTF-8 with characters GBK lacks, one of each kind a page may bring; the
// other books hold none, so their packed bytes are GBK.
TEST(DemoCatalog, OnlyTheLettersBookHoldsCharactersGbkLacks) {
    const DemoBook& letters = *FindDemoBook(5);
    EXPECT_EQ(letters.charset, PageCharset::kUtf8);
    EXPECT_EQ(letters.title, "异乡来信");
    // The title itself is within GBK; the characters beyond it stand in the book's texts.
    EXPECT_FALSE(HoldsBeyondGbk(Gbk(letters.title)));
    std::string all;
    for (const auto& [what, text] : TextsOf(letters)) {
        all += text;
    }
    for (const char* kind : {"㐀", "𪚥", "😀", "ö", "서", "€"}) {
        EXPECT_NE(all.find(kind), std::string::npos) << kind;
    }
    // Book 5's packed bytes are the only ones holding characters beyond GBK.
    for (const DemoBook& book : DemoBooks()) {
        EXPECT_EQ(HoldsBeyondGbk(ExpectedPackedBook(book.id)), book.id == 5) << book.title;
    }
}

TEST(DemoCatalog, EveryTextSurvivesTheProgramsTextAndIsSafeInThePagesAndTheCleanup) {
    for (const DemoBook& book : DemoBooks()) {
        for (const auto& [what, text] : TextsOf(book)) {
            ASSERT_FALSE(text.empty()) << book.title << ": " << what;
            // Converting to GBK and back must give the same bytes.
            ASSERT_EQ(test::Utf8(Gbk(text)), text) << book.title << ": " << what;
            // The cleanup would cut these letters out of the text.
            ASSERT_FALSE(HoldsIgnoringCase(text, "com")) << book.title << ": " << what;
            // The chapter list starts after the first of these words.
            ASSERT_EQ(text.find("正文"), std::string::npos) << book.title << ": " << what;
            // Markup characters, quotes, backslashes and line-break bytes may not appear, so each
            // text can go into pages and JSON strings as it is.
            ASSERT_EQ(text.find_first_of("<>&\"\\\r\n"), std::string::npos)
                << book.title << ": " << what << ": " << text;
        }
    }
}

TEST(DemoCatalog, ServesParagraphsAndLineBreaksAndStatesTheirCleanedForm) {
    const DemoChapter chapter{"第一章 试", {{"甲"}, {"乙", "丙"}}, true};
    // Each paragraph sits in <p> behind two U+3000 spaces, and the lines of one paragraph are
    // joined by "</br>\r\n" plus the same indent. The marker follows the first paragraph because
    // adMarker is true.
    EXPECT_EQ(ServedContent(chapter),
              "<p>\u3000\u3000甲</p><fontcolor=red><b></b></font>"
              "<p>\u3000\u3000乙</br>\r\n\u3000\u3000丙</p>");
    EXPECT_EQ(CleanedContent(chapter),
              "\r\n\u3000\u3000甲\r\n\r\n\u3000\u3000乙\r\n\u3000\u3000丙\r\n");

    bool lineBreaks = false;
    bool markers = false;
    for (const DemoBook& book : DemoBooks()) {
        for (const DemoChapter& c : book.chapters) {
            const std::string served = ServedContent(c);
            // No served chapter holds a closing div; across the catalog, at least one chapter uses
            // line breaks and at least one carries the marker.
            ASSERT_EQ(served.find("</div>"), std::string::npos) << c.name;
            lineBreaks = lineBreaks || served.find("</br>") != std::string::npos;
            markers = markers || c.adMarker;
        }
    }
    EXPECT_TRUE(lineBreaks);
    EXPECT_TRUE(markers);
}

TEST(DemoCatalog, ThePackedBookIsEveryChapterNameAndCleanedTextInGbk) {
    const DemoBook& book = *FindDemoBook(1);
    std::string utf8;
    for (const DemoChapter& chapter : book.chapters) {
        // Each chapter gives its name, a blank line, the cleaned text and a blank line. Because
        // the cleaned text starts with CRLF, a name is followed by three CRLFs, as the prefix
        // check below shows.
        utf8 += chapter.name + "\r\n\r\n" + CleanedContent(chapter) + "\r\n\r\n";
    }
    EXPECT_EQ(ExpectedPackedBook(1), Gbk(utf8));
    EXPECT_EQ(ExpectedPackedBook(1).rfind(Gbk("第一章 归山\r\n\r\n\r\n\u3000\u3000沈砚回到"), 0),
              0u);
    // Unknown ids give an empty book.
    EXPECT_TRUE(ExpectedPackedBook(0).empty());
    EXPECT_TRUE(ExpectedPackedBook(999).empty());
    // The long book is the same every time.
    EXPECT_EQ(ExpectedPackedBook(3), ExpectedPackedBook(3));
    EXPECT_GT(ExpectedPackedBook(3).size(), 1'000'000u);
}

TEST(DemoCatalog, WritesChapterNumbersInChineseNumerals) {
    // The leading 一 is dropped only for 10 to 19, a gap before a lower unit gives one 零 (101,
    // 1001, 1010), and tens keep 一 after a higher unit (110); 10000 comes back in digits.
    const std::pair<int, const char*> cases[] = {
        {1, "一"},
        {10, "十"},
        {11, "十一"},
        {20, "二十"},
        {101, "一百零一"},
        {110, "一百一十"},
        {1000, "一千"},
        {1001, "一千零一"},
        {1010, "一千零一十"},
        {3210, "三千二百一十"},
        {9999, "九千九百九十九"},
        {10000, "10000"},
    };
    for (const auto& [n, text] : cases) {
        EXPECT_EQ(ChineseNumber(n), text) << n;
    }
}

TEST(DemoPages, DecodesPercentEscapesByteForByte) {
    // With true, '+' becomes a space, hex digits of either case decode and an unfinished "%2"
    // stays as it is; with false, '+' and an invalid "%zz" pass unchanged.
    EXPECT_EQ(PercentDecode("%C9%bd+x%2", true), "\xC9\xBD x%2");
    EXPECT_EQ(PercentDecode("a+b%zz", false), "a+b%zz");
    // The field is found among others and decoded, raw bytes pass through, and a field without '='
    // gives an empty value; an absent field or no query gives no value.
    EXPECT_EQ(QueryField("/s.php?a=1&searchkey=%C9%BD&b", "searchkey"), "\xC9\xBD");
    EXPECT_EQ(QueryField("/s.php?searchkey=\xC9\xBD", "searchkey"), "\xC9\xBD");
    EXPECT_EQ(QueryField("/s.php?searchkey", "searchkey"), "");
    EXPECT_FALSE(QueryField("/s.php?other=1", "searchkey").has_value());
    EXPECT_FALSE(QueryField("/s.php", "searchkey").has_value());
}

TEST(DemoPages, MatchesTitlesAuthorsAndPinyinPrefixes) {
    auto ids = [](const std::string& keyword) {
        std::vector<int> found;
        for (const DemoBook* book : MatchingBooks(keyword)) {
            found.push_back(book->id);
        }
        return found;
    };
    // Titles and authors match on GBK bytes, and pinyin keys match only by prefix, ignoring case;
    // ids come in catalog order.
    EXPECT_EQ(ids(Gbk("听雨")), std::vector<int>{1});
    EXPECT_EQ(ids(Gbk("林晚舟")), (std::vector<int>{1, 4}));
    EXPECT_EQ(ids(Gbk("山")), (std::vector<int>{1, 4}));
    EXPECT_EQ(ids("ShAn"), (std::vector<int>{1, 4}));
    EXPECT_EQ(ids("xingheluren"), std::vector<int>{2});
    EXPECT_TRUE(ids("hong").empty());  // inside a key, not at its start
    EXPECT_TRUE(ids("").empty());
    EXPECT_TRUE(ids("\xC9").empty());  // half a character
}

TEST(DemoPages, WritesJsonStringsInAscii) {
    EXPECT_EQ(JsonString("a\"\\书𠀀\n"), "\"a\\\"\\\\\\u4e66\\ud840\\udc00\\u000a\"");
}

}  // namespace
}  // namespace moying::demo
