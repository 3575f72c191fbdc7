/*
 * Tests ReplaceMany, which runs a text through a list of search/replacement pairs. The first two
 * tests push kCleanup through tables of Case rows, checking letter-case folding, exact matching
 * elsewhere and stepping by whole GBK characters. The others use small pair lists to show the
 * order the pairs apply in, that inserted text is not rescanned, and that text, search and
 * replacement each end at their first zero byte.
 */
#include "text/replace_many.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "gbk.h"

namespace moying {
namespace {

using test::Gbk;
using namespace std::string_literals;

// The clean-up list a chapter's content goes through.
const std::array<Replacement, 5> kCleanup = {{
    {"<p>", "\r\n"},
    {"</p>", "\r\n"},
    {"</br>", ""},
    {"<fontcolor=red><b></b></font>", ""},
    {"COM", ""},
}};

// One table row: a name streamed into failure messages, the input, and the text expected after the
// whole list has run.
struct Case {
    const char* name;
    Text text;
    Text expected;
};

// The rows show that ASCII letters match in either case ("<P>", "</BR>", "Com") while other bytes
// must match exactly, so "<br>", "<br/>" and "<font color=red>" survive. Matches inside words go
// too: "Come and compare" loses both "Com"s.
TEST(ReplaceMany, ChapterCleanup) {
    const std::vector<Case> cases = {
        {"paragraphs", Gbk("<p>第一段</p><p>第二段</p>"), Gbk("\r\n第一段\r\n\r\n第二段\r\n")},
        {"upper-case paragraphs", "<P>a</P>", "\r\na\r\n"},
        {"slash-first break in any case", "a</br>b</BR>c</Br>d", "abcd"},
        {"other break forms stay", "a<br>b<br/>c<BR />d", "a<br>b<br/>c<BR />d"},
        {"exact font markup removed", "a<fontcolor=red><b></b></font>b", "ab"},
        {"font markup in upper case removed", "a<FONTCOLOR=RED><B></B></FONT>b", "ab"},
        {"font markup with a space stays", "a<font color=red><b></b></font>b",
         "a<font color=red><b></b></font>b"},
        {"COM in any case", "COM com Com", "  "},
        {"inside words", "Come and compare", "e and pare"},
        {"domain keeps its final dot", "www.example.com", "www.example."},
        {"entities stay", "a&nbsp;&nbsp;b", "a&nbsp;&nbsp;b"},
        {"empty content", "", ""},
        {"Chinese untouched", Gbk("第一章　开始"), Gbk("第一章　开始")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReplaceMany(c.text, kCleanup), c.expected) << c.name;
    }
}

// Matching starts only at character starts. In the second row 0x81 takes "C" as its trail byte,
// which leaves only "OM". In the third row 0x81 0x43 is one whole character, so the "COM" after it
// starts on a boundary and is removed.
TEST(ReplaceMany, StepsWholeGbkCharacters) {
    // 0x81 0x43, 0x81 0x4F and 0x81 0x4D read as "C", "O", "M" in their trail bytes.
    const Text hidden = "\x81\x43\x81\x4F\x81\x4D";
    const std::vector<Case> cases = {
        {"trail bytes never start a match", hidden, hidden},
        {"a match straddling characters is not one",
         "\x81"
         "COM",
         "\x81"
         "COM"},
        {"a real word after a trail byte",
         "\x81\x43"
         "COM",
         "\x81\x43"},
        {"Chinese around the word", Gbk("中COM文"), Gbk("中文")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReplaceMany(c.text, kCleanup), c.expected) << c.name;
    }
}

// Traced: "a"→"b" turns "ab" into "bb", then "b"→"c" gives "cc". Reversed, "b"→"c" first gives
// "ac", then "a"→"b" gives "bc".
TEST(ReplaceMany, AppliesThePairsInOrderEachOnThePreviousResult) {
    const std::array<Replacement, 2> chain = {{{"a", "b"}, {"b", "c"}}};
    EXPECT_EQ(ReplaceMany("ab", chain), "cc");
    const std::array<Replacement, 2> reversed = {{{"b", "c"}, {"a", "b"}}};
    EXPECT_EQ(ReplaceMany("ab", reversed), "bc");
    // A replacement is not scanned again by its own pair.
    const std::array<Replacement, 1> grow = {{{"a", "aa"}}};
    // Both letters match "a" when case is ignored, and each becomes "aa".
    EXPECT_EQ(ReplaceMany("aA", grow), "aaaa");
    // An empty search text changes nothing; no pairs change nothing.
    const std::array<Replacement, 1> empty = {{{"", "x"}}};
    EXPECT_EQ(ReplaceMany("ab", empty), "ab");
    EXPECT_EQ(ReplaceMany("ab", {}), "ab");
}

// The "s" suffix keeps the embedded zero in the std::string. "a<p>b\0<p>c" becomes "a-b" because
// the second "<p>" lies past the zero.
TEST(ReplaceMany, EndsEveryTextAtItsFirstZeroByte) {
    struct ZeroCase {
        const char* name;
        Text text;
        Replacement pair;
        Text expected;
    };
    const std::vector<ZeroCase> cases = {
        {"the result stops at the text's zero", "a<p>b\0<p>c"s, {"<p>", "-"}, "a-b"},
        {"nothing to replace, still cut", "ab\0cd"s, {"x", "y"}, "ab"},
        {"a text starting with a zero is empty", "\0ab"s, {"a", "b"}, ""},
        {"search cut at its zero", "abc", {"b\0c"s, "x"}, "axc"},
        {"search starting with a zero is empty", "abc", {"\0b"s, "x"}, "abc"},
        {"replacement cut at its zero", "abc", {"b", "x\0y"s}, "axc"},
    };
    for (const ZeroCase& c : cases) {
        EXPECT_EQ(ReplaceMany(c.text, std::array<Replacement, 1>{c.pair}), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace moying
