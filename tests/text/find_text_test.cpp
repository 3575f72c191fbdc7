/*
 * Checks FindText and TextBetween on byte strings that mix ASCII with GBK double-byte characters.
 * Positions are 1-based byte offsets, and -1 means no match. Each table case names itself, so a
 * failing expectation reports which case broke. The cases pin four rules: matches are aligned to
 * whole characters, so a trail byte never matches ASCII; case folding applies to ASCII letters
 * only; every string ends at its first zero byte; and the start position is clamped.
 */
#include "text/find_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gbk.h"

namespace moying {
namespace {

using test::Gbk;
using namespace std::string_literals;

// GBK characters whose trail bytes read as "@", "A" and "a".
const Text kTrailAt = "\x81\x40";
const Text kTrailA = "\x81\x41";
const Text kTrailLowerA = "\x81\x61";

// One FindText call and its answer. expected is a 1-based byte position or -1, and startPosition
// is handed over unchanged so out-of-range values can be tried.
struct FindCase {
    const char* name;
    Text text;
    Text needle;
    int startPosition;
    bool ignoreCase;
    int expected;
};

// A byte of 0x80 or above starts a two-byte unit, and the search only tries positions where a unit
// begins. In "\x80@@" the first "@" is part of the 0x80 unit, so searching for "@" gives 3, not 2.
// A needle that starts on a trail byte can therefore never match.
TEST(FindText, StepsWholeCharacters) {
    const std::vector<FindCase> cases = {
        {"plain", "hello world", "world", 1, false, 7},
        {"absent", "hello", "x", 1, false, -1},
        {"first of several", "abab", "b", 1, false, 2},
        {"the only 0x40 is a trail byte", "x" + kTrailAt + "y", "@", 1, false, -1},
        {"a real 0x40 after a trail one", kTrailAt + "@", "@", 1, false, 3},
        {"trail byte A, ignoring case", kTrailA, "a", 1, true, -1},
        {"trail byte A, exact", kTrailA, "A", 1, false, -1},
        {"needle straddling two characters", kTrailAt + kTrailAt, "\x40\x81", 1, false, -1},
        // 0x80 and 0xFF are no GBK characters but lead a unit all the same.
        {"0x80 leads a unit", "\x80@@", "@", 1, false, 3},
        {"0xFF leads a unit", "\xFF\xFF@", "\xFF@", 1, false, -1},
        {"Chinese before the match", Gbk("第一章 ab"), "ab", 1, false, 8},
        {"Chinese needle", "ab" + Gbk("正文") + "cd", Gbk("正文"), 1, false, 3},
        {"needle longer than the text", "ab", "abc", 1, false, -1},
    };
    for (const FindCase& c : cases) {
        EXPECT_EQ(FindText(c.text, c.needle, c.startPosition, c.ignoreCase), c.expected) << c.name;
    }
}

// With ignoreCase, only A–Z and a–z are equated. Other pairs 0x20 apart, such as "[" and "{", stay
// distinct, and two-byte characters compare byte for byte even when their trail bytes are letters.
TEST(FindText, IgnoreCaseFoldsOnlyAsciiLetters) {
    const std::vector<FindCase> cases = {
        {"letters fold", "x<DIV>", "<div>", 1, true, 2},
        {"letters count without it", "x<DIV>", "<div>", 1, false, -1},
        {"no folding between [ and {", "a[", "{", 1, true, -1},
        {"no folding between @ and `", "a@", "`", 1, true, -1},
        // The needle's own two-byte character compares exactly: 0x81 0x61 is not 0x81 0x41.
        {"two-byte characters never fold", kTrailA, kTrailLowerA, 1, true, -1},
        {"two-byte characters match themselves", "z" + kTrailA, kTrailA, 1, true, 2},
        {"Chinese around ASCII", Gbk("中Com文"), "com", 1, true, 3},
    };
    for (const FindCase& c : cases) {
        EXPECT_EQ(FindText(c.text, c.needle, c.startPosition, c.ignoreCase), c.expected) << c.name;
    }
}

// A start of zero or below is treated as 1, and a match that begins exactly at the start is found.
// A start past the last byte gives -1, whatever the needle.
TEST(FindText, StartPosition) {
    const std::vector<FindCase> cases = {
        {"from 1", "a[1]b[2]", "[", 1, false, 2},
        {"0 means 1", "a[1]b[2]", "[", 0, false, 2},
        {"negative means 1", "a[1]b[2]", "[", -9, false, 2},
        {"from later", "a[1]b[2]", "[", 3, false, 6},
        {"at the match", "a[1]b[2]", "[", 6, false, 6},
        {"last byte", "abc", "c", 3, false, 3},
        {"past the end", "abc", "c", 4, false, -1},
        {"far past the end", "abc", "a", 1000, false, -1},
        {"empty text", "", "a", 1, false, -1},
    };
    for (const FindCase& c : cases) {
        EXPECT_EQ(FindText(c.text, c.needle, c.startPosition, c.ignoreCase), c.expected) << c.name;
    }
}

// An empty needle yields 1 rather than the start position, as long as the start still falls inside
// the text. Past the end, or on empty text, it yields -1.
TEST(FindText, EmptyNeedleYieldsOneWhileTextRemains) {
    EXPECT_EQ(FindText("abc", "", 1), 1);
    EXPECT_EQ(FindText("abc", "", 3), 1);
    EXPECT_EQ(FindText("abc", "", 4), -1);
    EXPECT_EQ(FindText("", "", 1), -1);
}

// When the last two arguments are left out, the search starts at byte 1 and is case-sensitive, so
// "A" in "aAa" is found at 2.
TEST(FindText, DefaultsSearchFromTheStartWithCase) {
    EXPECT_EQ(FindText("aAa", "A"), 2);
}

// Both text and needle end at their first zero byte. "ab\0cd" therefore searches only "ab": a
// start of 4 lies past its end, and a needle "\0c" counts as empty, which yields 1.
TEST(FindText, EndsEveryTextAtItsFirstZeroByte) {
    const std::vector<FindCase> cases = {
        {"match only after the zero", "ab\0cd"s, "cd", 1, false, -1},
        {"match before the zero", "ab\0ab"s, "b", 1, false, 2},
        {"start past the zero", "ab\0cd"s, "c", 4, false, -1},
        {"empty needle at the zero", "ab\0cd"s, "", 3, false, -1},
        {"needle cut at its zero", "abc", "b\0x"s, 1, false, 2},
        {"needle starting with a zero is empty", "abc", "\0c"s, 2, false, 1},
        {"text starting with a zero is empty", "\0abc"s, "a", 1, false, -1},
        {"zero bytes on both sides", "ab\0"s, "b\0"s, 1, false, 2},
    };
    for (const FindCase& c : cases) {
        EXPECT_EQ(FindText(c.text, c.needle, c.startPosition, c.ignoreCase), c.expected) << c.name;
    }
}

// One TextBetween call. expected is "" both when nothing lies between the markers and when either
// marker is missing.
struct BetweenCase {
    const char* name;
    Text text;
    Text left;
    Text right;
    int startPosition;
    Text expected;
};

// The result runs from just after the first left marker at or after startPosition up to the first
// right marker after it. Start 0 and start 1 both begin at the first byte. In the expectations,
// "#引号" inside a marker matches a double quote in the text.
TEST(TextBetween, CutsAfterTheFirstLeftMarkerUpToTheNextRightMarker) {
    const Text link = "<a href=\"a.html\">" + Gbk("第一章") + "</a>";
    const std::vector<BetweenCase> cases = {
        {"tags", "x<b>y</b>z", "<b>", "</b>", 0, "y"},
        {"quote markers", link, Gbk("href=#引号"), Gbk("#引号"), 0, "a.html"},
        {"quote marker on the left only", link, Gbk("#引号>"), "</a>", 0, Gbk("第一章")},
        {"from position 4", "a[1]b[2]", "[", "]", 4, "2"},
        {"from position 0", "a[1]b[2]", "[", "]", 0, "1"},
        {"from position 1", "a[1]b[2]", "[", "]", 1, "1"},
        {"adjacent markers", "a[]b", "[", "]", 0, ""},
        {"right marker only before the left", "]a[b", "[", "]", 0, ""},
        {"missing left marker", "abc", "[", "]", 0, ""},
        {"missing right marker", "a[bc", "[", "]", 0, ""},
        {"only the first left marker counts", "[a[b]", "[", "]", 0, "a[b"},
        {"nested closing tag cuts early", "<div>a<div>b</div>c</div>", "<div>", "</div>", 0,
         "a<div>b"},
        {"Chinese markers", Gbk("目录正文第一章</html>"), Gbk("正文"), "</html>", 0, Gbk("第一章")},
        {"right marker never inside a character", "[" + kTrailAt + "@", "[", "@", 0, kTrailAt},
        {"left marker at the very end", "ab[", "[", "]", 0, ""},
        {"empty right marker", "a[b]", "[", "", 0, ""},
    };
    for (const BetweenCase& c : cases) {
        EXPECT_EQ(TextBetween(c.text, c.left, c.right, c.startPosition), c.expected) << c.name;
    }
}

// Zero bytes cut the text and both markers as they do in FindText. A right marker that starts with
// a zero is empty, and an empty right marker gives "".
TEST(TextBetween, EndsEveryTextAtItsFirstZeroByte) {
    const std::vector<BetweenCase> cases = {
        {"right marker only after the zero", "[a\0]"s, "[", "]", 0, ""},
        {"left marker only after the zero", "a\0[b]"s, "[", "]", 0, ""},
        {"both before the zero", "[a]\0[b]"s, "[", "]", 0, "a"},
        {"zero inside a marker ends it", "x[a]y", "[\0z"s, "]\0z"s, 0, "a"},
        {"marker starting with a zero is empty", "[a]", "[", "\0]"s, 0, ""},
    };
    for (const BetweenCase& c : cases) {
        EXPECT_EQ(TextBetween(c.text, c.left, c.right, c.startPosition), c.expected) << c.name;
    }
}

// The result keeps the blank that follows the colon. The fifth argument switches on ASCII case
// folding for the marker search.
TEST(TextBetween, CookieMarkersAndDefaults) {
    const Text header = "HTTP/1.1 200 OK\r\nSet-Cookie: id=42; path=/\r\n";
    EXPECT_EQ(TextBetween(header, "Set-Cookie:", ";"), " id=42");
    // Letter case counts unless asked otherwise.
    EXPECT_EQ(TextBetween(header, "set-cookie:", ";"), "");
    EXPECT_EQ(TextBetween(header, "set-cookie:", ";", 0, true), " id=42");
}

// The markers here come from a chapter page: the content division ends at the first "</div>",
// which closes it because no division is nested inside.
TEST(TextBetween, ContentDivisionOfAChapterPage) {
    const Text page =
        Gbk("<html><body><div id=\"content\"><p>第一段</p><p>第二段</p></div>"
            "<div id=\"footer\">x</div></body></html>");
    EXPECT_EQ(TextBetween(page, Gbk("<div id=#引号content#引号>"), "</div>"),
              Gbk("<p>第一段</p><p>第二段</p>"));
    // An upper-case opening tag is not the marker.
    const Text upper = Gbk("<DIV ID=\"content\">正文</div>");
    EXPECT_EQ(TextBetween(upper, Gbk("<div id=#引号content#引号>"), "</div>"), "");
}

}  // namespace
}  // namespace moying
