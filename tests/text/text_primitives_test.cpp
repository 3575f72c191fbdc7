#include "text/text_primitives.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "gbk.h"

namespace moying {
namespace {

using test::Gbk;

// 0x81 0x40 and 0x81 0x41 are GBK characters whose trail bytes read as "@" and "A".
const Text kTrailAt = "\x81\x40";
const Text kTrailA = "\x81\x41";

TEST(TextPrimitives, CharacterLengthTakesALeadByteWithItsTrailByte) {
    const Text text = "a" + Gbk("中") + "\x81";
    EXPECT_EQ(CharacterLength(text, 0), 1u);
    EXPECT_EQ(CharacterLength(text, 1), 2u);
    // A lead byte that ends the text stands alone.
    EXPECT_EQ(CharacterLength(text, 3), 1u);
}

TEST(TextPrimitives, MatchesAtFoldsOnlyAsciiLetters) {
    struct Case {
        Text text;
        Text needle;
        bool ignoreCase;
        bool matches;
    };
    const std::vector<Case> cases = {
        {"Hello", "hello", true, true},
        {"Hello", "hello", false, false},
        {"<P>", "<p>", true, true},
        {"[", "{", true, false},  // no folding outside the letters
        {"@", "`", true, false},
        // Both bytes of a two-byte character compare exactly, even when the trail byte
        // reads as an ASCII letter.
        {kTrailA, "\x81\x61", true, false},
        {kTrailA, kTrailA, true, true},
        {"ab", "abc", true, false},  // needle longer than the rest
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MatchesAt(c.text, 0, c.needle, c.ignoreCase), c.matches)
            << c.text << " / " << c.needle << " ignoreCase=" << c.ignoreCase;
    }
    EXPECT_FALSE(MatchesAt("abc", 4, "", false));  // an offset past the end never matches
}

TEST(TextPrimitives, LeftAndMidGiveEmptyTextOutOfRange) {
    const Text text = "abcdef";
    EXPECT_EQ(Left(text, 3), "abc");
    EXPECT_EQ(Left(text, 100), "abcdef");
    EXPECT_EQ(Left(text, 0), "");
    EXPECT_EQ(Left(text, -5), "");

    struct Case {
        int position;
        int count;
        Text expected;
    };
    const std::vector<Case> cases = {
        {1, 3, "abc"},  {4, 2, "de"},
        {5, 100, "ef"}, {6, 1, "f"},
        {7, 1, ""},     {0, 3, ""},
        {-2, 3, ""},    {2, 0, ""},
        {2, -1, ""},    {std::numeric_limits<int>::max(), 1, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Mid(text, c.position, c.count), c.expected)
            << "Mid(" << c.position << ", " << c.count << ")";
    }
}

TEST(TextPrimitives, ReplaceAllMatchesOnlyAtCharacterStarts) {
    struct Case {
        Text text;
        Text search;
        Text replacement;
        bool ignoreCase;
        Text expected;
    };
    const std::vector<Case> cases = {
        {"a-b-c", "-", "+", false, "a+b+c"},
        {"aaaa", "aa", "a", false, "aa"},  // no overlap, replacements not rescanned
        {"xAx", "a", "", false, "xAx"},
        {"xAx", "a", "", true, "xx"},
        // "@" and "A" as trail bytes are never found.
        {"@" + kTrailAt + "@", "@", "#", false, "#" + kTrailAt + "#"},
        {kTrailA + "a", "a", "b", true, kTrailA + "b"},
        // A search that would begin on a trail byte: 0x40 0x81 straddles two characters.
        {kTrailAt + kTrailAt, "\x40\x81", "!", false, kTrailAt + kTrailAt},
        {Gbk("中文中"), Gbk("中"), "Z", false, "Z" + Gbk("文") + "Z"},
        {"", "a", "b", false, ""},
        {"abc", "", "x", false, "abc"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReplaceAll(c.text, c.search, c.replacement, c.ignoreCase), c.expected)
            << test::Utf8(c.text) << " / " << c.search;
    }
}

TEST(TextPrimitives, SplitKeepsInnerEmptyPiecesAndDropsATrailingOne) {
    struct Case {
        Text text;
        Text separator;
        std::vector<Text> pieces;
    };
    const std::vector<Case> cases = {
        {"a,b,c", ",", {"a", "b", "c"}},
        {"a,,b", ",", {"a", "", "b"}},
        {",a", ",", {"", "a"}},
        {"a,b,", ",", {"a", "b"}},
        {"a,,", ",", {"a", ""}},
        {"", ",", {}},
        {"abc", ",", {"abc"}},
        {"a\r\nb", "\r\n", {"a", "b"}},
        {"abc", "", {"abc"}},
        // The separator inside a two-byte character does not split it.
        {"x" + kTrailAt + "@y", "@", {"x" + kTrailAt, "y"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Split(c.text, c.separator), c.pieces) << "\"" << c.text << "\"";
    }
}

TEST(TextPrimitives, DecimalTextAndValue) {
    EXPECT_EQ(DecimalText(0), "0");
    EXPECT_EQ(DecimalText(-42), "-42");
    EXPECT_EQ(DecimalText(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");

    struct Case {
        Text text;
        std::int64_t value;
    };
    const std::vector<Case> cases = {
        {"123", 123},
        {"-7", -7},
        {"+5", 5},
        {"  12", 12},
        {"12abc", 12},  // the leading digits count
        {"abc", 0},
        {"", 0},
        {"-", 0},
        {Gbk("第三章"), 0},
        {"99999999999999999999", std::numeric_limits<std::int64_t>::max()},
        {"-99999999999999999999", std::numeric_limits<std::int64_t>::min()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecimalValue(c.text), c.value) << "\"" << test::Utf8(c.text) << "\"";
    }
}

TEST(TextPrimitives, ExpandQuoteMarkerReplacesEveryMarker) {
    EXPECT_EQ(QuoteMarker(), Gbk("#引号"));
    EXPECT_EQ(ExpandQuoteMarker(Gbk("href=#引号a#引号")), "href=\"a\"");
    EXPECT_EQ(ExpandQuoteMarker("#quote"), "#quote");
}

}  // namespace
}  // namespace moying
