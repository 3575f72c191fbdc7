/*
 * Checks DecodePageText, which turns a fetched page's bytes into Text by the charset its meta
 * declaration names, and DeclaredCharset, which finds that declaration. Fixture pages and inline
 * bodies are each paired with the expected result. Pages declared UTF-8 come back converted (the
 * expected value is built with test::Gbk), while GBK, GB2312, GB18030, unknown or undeclared pages
 * keep their bytes. A zero byte ends the text either way. DeclaredCharset only looks within the
 * first 1024 bytes and on the line of the meta tag.
 */
#include "web/decode_page_text.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "gbk.h"

namespace moying {
namespace {

// Opens the file in binary mode so the bytes reach the decoder unchanged. A file that cannot be
// opened yields an empty string, which the fixture test stops on with ASSERT_FALSE.
std::string ReadFixture(const std::string& name) {
    std::ifstream file(std::string(MOYING_FIXTURES_DIR) + "/web/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Copies the string's bytes one for one into the Bytes type that DecodePageText takes.
Bytes ToBytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// One fixture file and whether its decoded text should equal test::Gbk of the file's contents or
// the contents unchanged.
struct FixtureCase {
    const char* file;
    bool convertedFromUtf8;  // else the raw bytes come back
};

class DecodeFixtureTest : public testing::TestWithParam<FixtureCase> {};

// The fixture is read once and serves both as input and, possibly converted, as the expected
// value. So a fixture only needs the raw page, not a second expected file.
TEST_P(DecodeFixtureTest, DecodesByTheMetaDeclaration) {
    const std::string page = ReadFixture(GetParam().file);
    ASSERT_FALSE(page.empty());
    const Text expected = GetParam().convertedFromUtf8 ? test::Gbk(page) : page;
    EXPECT_EQ(DecodePageText(ToBytes(page)), expected);
}

// utf8_meta_late is declared UTF-8 yet expected unchanged. Its declaration lies beyond the 1024
// bytes DeclaredCharset reads, so no conversion happens.
INSTANTIATE_TEST_SUITE_P(Pages, DecodeFixtureTest,
                         testing::Values(FixtureCase{"utf8_meta_quoted.html", true},
                                         FixtureCase{"utf8_meta_bare.html", true},
                                         FixtureCase{"gbk_meta_content.html", false},
                                         FixtureCase{"gb2312_meta.html", false},
                                         // Converted from "GBK", which gives the same bytes.
                                         FixtureCase{"gbk_caps_meta.html", false},
                                         // The declaration starts after the first 1024 bytes.
                                         FixtureCase{"utf8_meta_late.html", false}));

// The name becomes the test-name suffix through the generator lambda at the end of the
// instantiation, so it must stay a valid gtest name of letters, digits and underscores.
struct InlineCase {
    const char* name;
    std::string body;
    std::string expected;
};

class DecodeInlineTest : public testing::TestWithParam<InlineCase> {};

TEST_P(DecodeInlineTest, GivesTheExpectedText) {
    EXPECT_EQ(DecodePageText(ToBytes(GetParam().body)), GetParam().expected);
}

// The same two characters in both encodings, so an expected value shows whether the body was
// converted or kept raw.
const std::string kUtf8Chinese = "\u4e2d\u6587";  // 中文 as UTF-8
const Text kGbkChinese = "\xD6\xD0\xCE\xC4";      // 中文 as GBK

// Only an exact charset= inside a meta on one line triggers conversion. MetaInCapitals converts,
// but a blank before or after the equals sign, or a line break between meta and charset, leaves
// the UTF-8 bytes raw. In InvalidBytesAreReplacedAndTheRestKept, the lone 0xFF becomes one '?' and
// the text after it still converts. "ab\0cd" comes back as "ab".
INSTANTIATE_TEST_SUITE_P(
    Bodies, DecodeInlineTest,
    testing::Values(
        InlineCase{"Empty", "", ""},
        InlineCase{"JsonWithoutMeta", "{\"q\":\"" + kUtf8Chinese + "\"}",
                   "{\"q\":\"" + kUtf8Chinese + "\"}"},
        InlineCase{"MetaInCapitals", "<META CHARSET=UTF-8>" + kUtf8Chinese,
                   "<META CHARSET=UTF-8>" + kGbkChinese},
        InlineCase{"BlankBeforeEquals", "<meta charset =utf-8>" + kUtf8Chinese,
                   "<meta charset =utf-8>" + kUtf8Chinese},
        InlineCase{"BlankAndQuoteAfterEquals", "<meta charset= \"utf-8\">" + kUtf8Chinese,
                   "<meta charset= \"utf-8\">" + kUtf8Chinese},
        InlineCase{"MetaAndCharsetOnTwoLines", "<meta\ncharset=utf-8>" + kUtf8Chinese,
                   "<meta\ncharset=utf-8>" + kUtf8Chinese},
        // "彸" (GBK 0x8F 0xB3) lies outside GB2312: a page that says GB2312 in capitals is read
        // as code page 936, as browsers read it, so nothing is lost.
        InlineCase{"Gb2312InCapitalsKeepsGbkOnlyCharacters",
                   "<meta charset=GB2312>\x8F\xB3" + kGbkChinese,
                   "<meta charset=GB2312>\x8F\xB3" + kGbkChinese},
        // What GBK lacks is kept as GB18030 bytes, whether the page is UTF-8 or GB18030.
        InlineCase{
            "Utf8CharactersGbkLacksAreKept",
            "<meta charset=utf-8>\u3400\U0002A6A5\U0001F600\uD55C\u00E4\u20AC" + kUtf8Chinese,
            "<meta charset=utf-8>\x81\x39\xEE\x39\x98\x35\xEE\x37\x94\x39\xFC\x36"
            "\x83\x36\x84\x33\x81\x30\x8A\x31\xA2\xE3" +
                kGbkChinese},
        InlineCase{"Gb18030PageKeepsItsCharacters",
                   "<meta charset=GB18030>\x81\x39\xEE\x39\x95\x32\x82\x36\xA2\xE3" + kGbkChinese,
                   "<meta charset=GB18030>\x81\x39\xEE\x39\x95\x32\x82\x36\xA2\xE3" + kGbkChinese},
        InlineCase{"UnknownSetKeepsTheRawBytes", "<meta charset=x-no-such-set>" + kUtf8Chinese,
                   "<meta charset=x-no-such-set>" + kUtf8Chinese},
        InlineCase{"InvalidBytesAreReplacedAndTheRestKept",
                   "<meta charset=utf-8>a\xFF"
                   "b" +
                       kUtf8Chinese,
                   "<meta charset=utf-8>a?b" + kGbkChinese},
        InlineCase{"ZeroByteEndsRawText", std::string("ab\0cd", 5), "ab"},
        InlineCase{"ZeroByteEndsConvertedText",
                   "<meta charset=utf-8>" + kUtf8Chinese + std::string(1, '\0') + "tail",
                   "<meta charset=utf-8>" + kGbkChinese}),
    [](const testing::TestParamInfo<InlineCase>& caseInfo) { return caseInfo.param.name; });

}  // namespace
}  // namespace moying

namespace moying {
namespace {

// DeclaredCharset returns the declared name as written, capitals kept (Big5). A leading 0x81 byte
// does not hide the tag after it. An earlier meta without a declaration does not stop the search.
// A meta whose charset is on the next line, or a bare charset= with no meta, gives an empty
// result. The filler case places "<meta charset=utf-8>" at bytes 1012 to 1031, so it ends at 1032,
// past the 1024-byte window.
TEST(DeclaredCharset, IsWhatThePatternFindsInTheFirst1024Bytes) {
    const std::string filler(1012, 'x');  // "<meta charset=" then ends past byte 1024
    const struct {
        const char* name;
        std::string page;
        Text expected;
    } cases[] = {
        {"plain", "<head><meta charset=\"utf-8\">", "utf-8"},
        {"capitals", "<META CHARSET=Big5>", "Big5"},
        {"after a byte that would lead a character", "\x81<meta charset=utf-8>", "utf-8"},
        {"a first meta without a declaration on its line",
         "<meta name=x>\n<meta http-equiv=c content=\"text/html; charset=gbk\">", "gbk"},
        {"the declaration on the next line", "<meta name=x\ncharset=utf-8>", ""},
        {"cut off by the window", filler + "<meta charset=utf-8>", ""},
        {"no meta at all", "<html><body>charset=utf-8", ""},
    };
    // Each case's name is streamed into the failure message, so a failing entry in the table can
    // be told apart.
    for (const auto& c : cases) {
        EXPECT_EQ(DeclaredCharset(c.page), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace moying
