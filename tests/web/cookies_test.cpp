/*
 * Tests the helpers that gather cookies and the redirect target from response headers, and that
 * merge cookie texts. Parameterised suites run each table row through one test body. Rows written
 * in UTF-8 go through test::Gbk before the call, and results that may hold Chinese come back
 * through test::Utf8 for comparison.
 */
#include "web/cookies.h"

#include <gtest/gtest.h>

#include <optional>

#include "gbk.h"
#include "web/response_headers.h"

namespace moying {
namespace {

struct CollectCase {
    const char* line;
    const char* appended;
};

class CollectCookieTest : public testing::TestWithParam<CollectCase> {};

// Starting from "old=0; " shows that CollectCookie appends to the cookie text instead of replacing
// it.
TEST_P(CollectCookieTest, AppendsTheEntryOfASetCookieLine) {
    Text cookies = "old=0; ";
    CollectCookie(test::Gbk(GetParam().line), cookies);
    EXPECT_EQ(test::Utf8(cookies), std::string("old=0; ") + GetParam().appended);
}

// In the first five rows the entry is the text after "Set-Cookie:" up to the first ";" or the end,
// trimmed of ASCII and ideographic spaces, followed by "; ". The line whose name is in lower case
// appends nothing.
INSTANTIATE_TEST_SUITE_P(
    Lines, CollectCookieTest,
    testing::Values(CollectCase{"Set-Cookie: x=1; Path=/", "x=1; "},
                    CollectCase{"Set-Cookie: x=1", "x=1; "},
                    CollectCase{"Set-Cookie: x=1; Path=/; HttpOnly", "x=1; "},
                    CollectCase{"Set-Cookie:  a=x y ; Path=/", "a=x y; "},
                    CollectCase{"Set-Cookie: \u3000x=1\u3000", "x=1; "},
                    CollectCase{"Set-Cookie: x=1 set-cookie: y", "x=1  y; "},
                    // "Set-Cookie" and ";" without "Set-Cookie:" give an empty entry.
                    CollectCase{"X-Set-Cookie-Note; none", "; "},
                    CollectCase{"set-cookie: x=1", ""},
                    CollectCase{"Content-Type: text/html; charset=gbk", ""}));

// Any letter case of the name is rewritten, even inside a value, as the X-Note line shows.
TEST(NormaliseSetCookieTest, BringsEveryOccurrenceToOneLetterCase) {
    EXPECT_EQ(NormaliseSetCookie("set-cookie: a\r\nSET-COOKIE: b\r\nX-Note: my-Set-COOKIE\r\n"),
              "Set-Cookie: a\r\nSet-Cookie: b\r\nX-Note: my-Set-Cookie\r\n");
}

struct WalkCase {
    const char* headers;
    const char* cookiesBefore;
    const char* cookiesAfter;
    std::optional<Text> location;
};

class WalkResponseHeadersTest : public testing::TestWithParam<WalkCase> {};

TEST_P(WalkResponseHeadersTest, CollectsCookiesAndTheLastLocation) {
    Text cookies = GetParam().cookiesBefore;
    EXPECT_EQ(WalkResponseHeaders(GetParam().headers, cookies), GetParam().location);
    EXPECT_EQ(cookies, GetParam().cookiesAfter);
}

// Location is matched in any letter case, and the last one wins, with its trailing blank kept.
// "Location:" without a following space is not taken. An empty value gives an empty Text, not
// std::nullopt.
INSTANTIATE_TEST_SUITE_P(
    Blocks, WalkResponseHeadersTest,
    testing::Values(
        WalkCase{"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", "", "", std::nullopt},
        WalkCase{"HTTP/1.1 200 OK\r\nSet-Cookie: a=1; Path=/\r\nSet-Cookie: b=2\r\n\r\n", "",
                 "a=1; b=2", std::nullopt},
        // The text on entry is appended to, and its last two bytes go even without cookies.
        WalkCase{"HTTP/1.1 200 OK\r\nSet-Cookie: b=2\r\n\r\n", "a=1; ", "a=1; b=2", std::nullopt},
        WalkCase{"HTTP/1.1 200 OK\r\n\r\n", "a=1", "a", std::nullopt},
        WalkCase{"HTTP/1.1 302 Found\r\nLocation: /first\r\nlocation: /second \r\n\r\n", "", "",
                 Text("/second ")},
        WalkCase{"HTTP/1.1 302 Found\r\nLocation:/no-blank\r\nX-Location: /x\r\n\r\n", "", "",
                 std::nullopt},
        WalkCase{"HTTP/1.1 302 Found\r\nLocation: \r\n\r\n", "", "", Text()}));

TEST(StatusTextOfTest, TakesTheStatusLineFromItsTenthByte) {
    EXPECT_EQ(StatusTextOf("HTTP/1.1 404 Not Found\r\nA: b\r\n\r\n"), "404 Not Found");
    EXPECT_EQ(StatusTextOf("HTTP/1.0 200\r\n\r\n"), "200");
}

struct MergeCase {
    const char* oldCookies;
    const char* newCookies;
    const char* merged;
};

class MergeCookiesTest : public testing::TestWithParam<MergeCase> {};

// MergeCookies also writes the merged text back into oldCookies and leaves newCookies without any
// space. The last two checks pin both down.
TEST_P(MergeCookiesTest, PutsNewCookiesFirstAndDropsDeletedAndRepeats) {
    Text oldCookies = test::Gbk(GetParam().oldCookies);
    Text newCookies = test::Gbk(GetParam().newCookies);
    const Text merged = MergeCookies(oldCookies, newCookies);
    EXPECT_EQ(test::Utf8(merged), GetParam().merged);
    EXPECT_EQ(oldCookies, merged);
    EXPECT_EQ(newCookies.find(' '), Text::npos);
}

// A "deleted" value removes that name, and a name repeated in the old text keeps its first value.
// In the new text, identical entries collapse, the same name with different values stays, and
// spaces inside values are dropped.
INSTANTIATE_TEST_SUITE_P(
    Examples, MergeCookiesTest,
    testing::Values(MergeCase{"a=1;b=2", "", "a=1; b=2"}, MergeCase{"a=1; b=2", "b=3", "b=3; a=1"},
                    MergeCase{"a=1; c=5", "a=deleted", "c=5"},
                    MergeCase{"", "x=1; x=2", "x=1; x=2"}, MergeCase{"", "x=1; x=1", "x=1"},
                    MergeCase{"", "a=x y", "a=xy"}, MergeCase{"a=1; a=2", "", "a=1"},
                    MergeCase{"\u3000a=1\u3000;\u3000b=\u4e2d\u6587", "", "a=1; b=\u4e2d\u6587"},
                    MergeCase{"", "", ""}));

// " a =1=2" gives "a", the trimmed text before the first "=". Text with no "=" is returned whole.
TEST(CookieNameTest, IsTheTrimmedTextBeforeTheFirstEqualsSign) {
    EXPECT_EQ(CookieName(" a =1=2"), "a");
    EXPECT_EQ(CookieName("flag"), "flag");
    EXPECT_EQ(CookieName("=v"), "");
}

// Pieces compare exactly, so "B" stays beside "b". One empty piece stays while its repeat goes,
// and a trailing separator is dropped.
TEST(JoinDistinctTest, KeepsTheFirstOccurrenceOfEachPiece) {
    EXPECT_EQ(JoinDistinct("a; b; a; B", "; "), "a; b; B");
    EXPECT_EQ(JoinDistinct("a; ; ; b", "; "), "a; ; b");
    EXPECT_EQ(JoinDistinct("a; b; ", "; "), "a; b");
    EXPECT_EQ(JoinDistinct("", "; "), "");
}

}  // namespace
}  // namespace moying
