#include "text/decode_escapes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gbk.h"
#include "text/code_page.h"

namespace moying {
namespace {

using test::Gbk;

struct Case {
    const char* name;
    Text text;
    Text expected;
};

void ExpectDecodes(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        // On failure the decoded result is printed as UTF-8 so the message is readable.
        EXPECT_EQ(DecodeEscapes(c.text), c.expected)
            << c.name << ": got \"" << test::Utf8(DecodeEscapes(c.text)) << "\"";
    }
}

TEST(DecodeEscapes, UnicodeAndPercentEscapes) {
    ExpectDecodes({
        {"\\u escapes", "\\u4e2d\\u6587", Gbk("中文")},
        {"upper-case hex digits", "\\u4E2D", Gbk("中")},
        {"\\U is no escape", "\\U4e2d", "U4e2d"},
        {"%XX", "%41", "A"},
        {"%uXXXX", "%u4e2d", Gbk("中")},
        {"% without digits", "100% sure %zz %4", "100% sure %zz %4"},
        {"malformed \\u keeps its text", "\\u12G4", "%u12G4"},
        {"a Latin-1 letter GBK lacks comes as GB18030", "%E4", "\x81\x30\x8A\x31"},
        {"a lone surrogate", "\\ud800x", "?x"},
        {"a character outside the basic plane", "\\ud83d\\ude00", "\x94\x39\xFC\x36"},
        {"empty", "", ""},
    });
}

TEST(DecodeEscapes, BackslashEscapes) {
    ExpectDecodes({
        {"slash", "http:\\/\\/a.b\\/c", "http://a.b/c"},
        {"double quote", "say \\\"hi\\\"", "say \"hi\""},
        {"backslash", "a\\\\b", "a\\b"},
        {"line feed and tab", "a\\nb\\tc", "a\nb\tc"},
        {"hex escape", "\\x41", "A"},
        {"trailing lone backslash", "end\\", "end\\"},
        {"escaped apostrophe", "it\\'s", "it's"},
    });
}

TEST(DecodeEscapes, ApostrophesAndQuotationMarks) {
    ExpectDecodes({
        {"apostrophe survives", "it's", "it's"},
        {"several apostrophes", "'a' 'b'", "'a' 'b'"},
        {"right quotation mark becomes an apostrophe", Gbk("it’s"), "it's"},
        {"apostrophe escaped as %27", "it%27s", "it's"},
    });
}

TEST(DecodeEscapes, LineBreaks) {
    // Only one leading lone carriage return is dropped: "\r\r\nab" loses its first CR and keeps
    // the CR LF.
    ExpectDecodes({
        {"CR LF kept", "a\r\nb", "a\r\nb"},
        {"lone line feed kept", "a\nb", "a\nb"},
        {"lone carriage return inside kept", "a\rb", "a\rb"},
        {"one leading carriage return dropped", "\rab", "ab"},
        {"leading CR LF kept", "\r\nab", "\r\nab"},
        {"CR before CR LF", "\r\r\nab", "\r\nab"},
        {"line continuation", "a\\\nb", "ab"},
    });
}

TEST(DecodeEscapes, SuggestionReply) {
    const Text reply =
        "{\"query\":\"\\u6597\\u7834\",\"suggestions\":[\"\\u6597\\u7834\\u82cd\\u7a79\","
        "\"Tom's \\\"book\\\"\",\"a\\/b\"]}";
    // The whole reply is decoded in one pass, so escaped quotes inside strings come out bare.
    EXPECT_EQ(
        DecodeEscapes(reply),
        Gbk("{\"query\":\"斗破\",\"suggestions\":[\"斗破苍穹\",\"Tom's \"book\"\",\"a/b\"]}"));
}

TEST(DecodeEscapes, StopsAtAZeroCharacter) {
    // The explicit length keeps the zero byte in the input; output stops there, and %00 stops it
    // the same way.
    EXPECT_EQ(DecodeEscapes(Text("ab\0cd", 5)), "ab");
    EXPECT_EQ(DecodeEscapes("ab%00cd"), "ab");
}

TEST(DecodeEscapes, KeepsGbkTextWhoseTrailByteIsABackslash) {
    // 0x81 0x5C is one character; its trail byte is no escape.
    const Text text =
        "\x81\x5C"
        "u0041";
    // Because 0x81 0x5C is one GBK character, the following "u0041" is plain text and the input
    // comes back unchanged.
    EXPECT_EQ(DecodeEscapes(text), text);
}

TEST(Unescape, AnnexBRules) {
    struct UCase {
        std::u16string text;
        std::u16string expected;
    };
    // A % that starts no valid escape is kept, and decoding resumes after it: "%%41" keeps the
    // first % and decodes %41 to give "%A".
    const std::vector<UCase> cases = {
        {u"%41%62", u"Ab"},
        {u"%u4e2D", u"中"},
        {u"%u00", u"%u00"},  // too few digits for %u, and "u0" is no %XX
        {u"%u41", u"%u41"},
        {u"%4", u"%4"},
        {u"%", u"%"},
        {u"%%41", u"%A"},
        {u"%G1", u"%G1"},
        {u"%uD83D%uDE00", u"\U0001F600"},
        {u"%20%u0020", u"  "},
        {u"plain", u"plain"},
        {u"", u""},
    };
    for (const UCase& c : cases) {
        EXPECT_EQ(Unescape(c.text), c.expected) << U16ToUtf8(c.text);
    }
}

}  // namespace
}  // namespace moying
