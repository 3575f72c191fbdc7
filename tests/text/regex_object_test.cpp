/*
 * Tests a regex search object that runs a pattern over a GBK-encoded subject, keeps every match
 * with its groups, and hands back match text, group text, byte positions and replacements. Each
 * test calls Search with a pattern, a subject and optional flags (case sensitive, multiline,
 * global, quote-marker expansion), then reads the results through MatchCount, SubMatchCount,
 * MatchText, SubMatchText, ReplaceMatches and GetPattern, where match and group indexes start at
 * 1. Patterns and subjects are written as UTF-8 and turned into GBK by Gbk, and results go back
 * through Utf8 so that failures print readably. Each Search replaces whatever the previous one
 * left, whether it succeeds or fails.
 */
#include "text/regex_object.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gbk.h"
#include "text/find_text.h"
#include "text/text_primitives.h"

namespace moying {
namespace {

using test::Gbk;
using test::Utf8;

// Binary mode keeps CR LF pairs and GBK bytes unchanged. A missing file gives an empty Text, which
// each caller catches with ASSERT_FALSE(page.empty()) before searching.
Text ReadFixture(const std::string& name) {
    std::ifstream in(std::string(MOYING_FIXTURES_DIR) + "/regex/" + name, std::ios::binary);
    // The istreambuf_iterator pair copies every byte up to the end of the file without skipping
    // whitespace.
    return Text(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every match of the last search, as UTF-8 for readable failures.
std::vector<std::string> AllMatches(const RegexObject& regex) {
    std::vector<std::string> texts;
    // Match indexes run from 1 to MatchCount; index 0 lies outside what was found and gives empty
    // text.
    for (int i = 1; i <= regex.MatchCount(); ++i) {
        texts.push_back(Utf8(regex.MatchText(i)));
    }
    return texts;
}

// The patterns the program runs.
const char* const kSuggestionPattern =
    ".#引号data#引号:.#引号category#引号:#引号书名#引号.,#引号value#引号:#引号(.*?)#引号},";
// Like kSuggestionPattern, this is a UTF-8 literal carrying the quote marker, so callers pass it
// through Gbk first. kCharsetPattern is plain ASCII and is passed as it stands.
const char* const kChapterPattern = "<dd><a href=#引号(.*?)#引号>(.*?)</a></dd>";
// The lazy ".+?" stops at the first "charset=", "[^\w]?" allows at most one non-word byte such as
// a quote, and the group then takes letters, digits, underscores and hyphens.
const char* const kCharsetPattern = "<meta.+?charset=[^\\w]?([-\\w]+)";
// Plain ASCII with literal CR LF pairs. Every indented line starts with four spaces except the
// fourth, which starts with a tab, so a row matches only with exactly this whitespace.
const Text kResultRowPattern =
    "<td class=\"odd\"><a href=\"(.*?)\">(.*?)</a></td>\r\n"
    "    <td class=\"even\"><a href=\"(.*?)\" target=\"_blank\">(.*?)</a></td>\r\n"
    "    <td class=\"odd\">(.*?)</td>\r\n"
    "\t<td class=\"even\">(.*?)</td>\r\n"
    "    <td class=\"odd\" align=\"center\">(.*?)</td>\r\n"
    "    <td class=\"even\" align=\"center\">(.*?)</td>";

// The book search's options: ignore case, single line, all matches, "#引号" expanded.
bool SearchLikeThePages(RegexObject& regex, const Text& pattern, const Text& page) {
    // Search's flags in order: case sensitive false, multiline false, global true, expand the
    // marker true.
    return regex.Search(pattern, page, false, false, true, true);
}

TEST(RegexObject, ResultRowPatternReadsThreeRowsOfASearchPage) {
    const Text page = ReadFixture("search_results.html");
    ASSERT_FALSE(page.empty());
    // Pins the byte length of the concatenated literal, so an edit to its whitespace fails here
    // before any matching is tried.
    ASSERT_EQ(kResultRowPattern.size(), 272u);

    RegexObject regex;
    ASSERT_TRUE(SearchLikeThePages(regex, kResultRowPattern, page));
    ASSERT_EQ(regex.MatchCount(), 3);
    // Groups 1 and 2 are the book link and title, 3 and 4 the chapter link and title, and 5 to 8
    // the plain cells in page order.
    EXPECT_EQ(regex.SubMatchCount(), 8);

    // The result list's column order: groups 2, 1, 5, 4, 3, 7, 6, 8.
    const int columnGroups[] = {2, 1, 5, 4, 3, 7, 6, 8};
    // Each row lists title (group 2), book link (1), author (5), latest chapter (4), chapter link
    // (3), date (7), size (6) and status (8), following columnGroups.
    const std::vector<std::vector<std::string>> expected = {
        {"斗破苍穹", "http://www.example.com/book/18/18852/", "天蚕土豆",
         "第一千六百二十三章 结束，也是开始", "http://www.example.com/book/18/18852/20391077.html",
         "13-07-27", "5315K", "完成"},
        {"斗罗大陆", "http://www.example.com/book/3/3741/", "唐家三少", "第三百三十六章 终章",
         "http://www.example.com/book/3/3741/1937545.html", "12-08-05", "2972K", "完成"},
        {"斗破之无上之境", "http://www.example.com/book/92/92610/", "夜雨惊风",
         "第八百零四章 炎帝归来", "http://www.example.com/book/92/92610/40217736.html", "24-03-16",
         "2603K", "连载"},
    };
    for (int row = 0; row < 3; ++row) {
        std::vector<std::string> cells;
        for (int group : columnGroups) {
            // row + 1 because match indexes start at 1.
            cells.push_back(Utf8(regex.SubMatchText(row + 1, group)));
        }
        EXPECT_EQ(cells, expected[static_cast<size_t>(row)]) << "row " << row + 1;
    }
}

TEST(RegexObject, ResultRowPatternNeedsItsExactLineBreaksAndIndents) {
    const Text row =
        Gbk("<td class=\"odd\"><a href=\"/b/1/\">书</a></td>\r\n"
            "    <td class=\"even\"><a href=\"/b/1/2.html\" target=\"_blank\">章</a></td>\r\n"
            "    <td class=\"odd\">作者</td>\r\n"
            "\t<td class=\"even\">12K</td>\r\n"
            "    <td class=\"odd\" align=\"center\">24-01-01</td>\r\n"
            "    <td class=\"even\" align=\"center\">连载</td>");
    struct Case {
        const char* name;
        Text page;
        int expected;
    };
    // Capitals still match because case is ignored, and the doubled row gives 2 because the search
    // is global. The last three cases give 0: a lone line feed or four spaces do not equal the
    // pattern's literal CR LF and tab, and "." does not cross the line feed inside the cell.
    const std::vector<Case> cases = {
        {"as the site writes it", row, 1},
        {"tags in capitals", ReplaceAll(ReplaceAll(row, "<td", "<TD"), "</td>", "</TD>"), 1},
        {"twice in a row", row + "\r\n" + row, 2},
        {"line feeds without carriage returns", ReplaceAll(row, "\r\n", "\n"), 0},
        {"four spaces where the tab belongs", ReplaceAll(row, "\r\n\t", "\r\n    "), 0},
        {"a line break inside a cell", ReplaceAll(row, "12K", "12\r\nK"), 0},
    };
    for (const Case& c : cases) {
        // A fresh object for each case keeps one case's results from leaking into the next.
        RegexObject regex;
        EXPECT_TRUE(SearchLikeThePages(regex, kResultRowPattern, c.page)) << c.name;
        EXPECT_EQ(regex.MatchCount(), c.expected) << c.name;
    }
}

TEST(RegexObject, ChapterPatternReadsTheLinksAfterTheTextMarker) {
    const Text page = ReadFixture("chapter_index.html");
    ASSERT_FALSE(page.empty());
    // Both markers are cut from the GBK page, so the Chinese marker must go through Gbk first.
    // Only the text after the marker is searched.
    const Text chapters = TextBetween(page, Gbk("正文"), "</html>");

    RegexObject regex;
    ASSERT_TRUE(SearchLikeThePages(regex, Gbk(kChapterPattern), chapters));
    // GetPattern returns the pattern after marker expansion, so the markers read back as real
    // double quotes.
    EXPECT_EQ(Utf8(regex.GetPattern()), "<dd><a href=\"(.*?)\">(.*?)</a></dd>");
    ASSERT_EQ(regex.MatchCount(), 3);
    EXPECT_EQ(Utf8(regex.SubMatchText(1, 2)), "第一章 陨落的天才");
    EXPECT_EQ(Utf8(regex.SubMatchText(2, 2)), "第二章 斗气大陆");
    // The link is ASCII, so it is the same in GBK and needs no Utf8.
    EXPECT_EQ(regex.SubMatchText(2, 1), "/book/18/18852/5341827.html");
    EXPECT_EQ(Utf8(regex.SubMatchText(3, 2)), "第三章 客人");

    // The whole page also holds the two latest-chapter links above the marker.
    ASSERT_TRUE(SearchLikeThePages(regex, Gbk(kChapterPattern), page));
    // Five is the three chapter links plus the two links above the marker.
    EXPECT_EQ(regex.MatchCount(), 5);
}

TEST(RegexObject, QuoteMarkerIsExpandedOnlyWhenAsked) {
    const Text pattern = Gbk("<a href=#引号(.*?)#引号>");
    const Text realQuotes = "<a href=\"1.html\">";
    const Text literalMarkers = Gbk("<a href=#引号1.html#引号>");

    RegexObject regex;
    // With the last flag true, each marker becomes a double quote, so only the link with real
    // quotes matches.
    ASSERT_TRUE(regex.Search(pattern, realQuotes + literalMarkers, false, false, true, true));
    EXPECT_EQ(regex.GetPattern(), "<a href=\"(.*?)\">");
    EXPECT_EQ(AllMatches(regex), std::vector<std::string>{"<a href=\"1.html\">"});

    // With the last flag false, the pattern stays as written, so it matches the marker text
    // literally and GetPattern returns it unchanged.
    ASSERT_TRUE(regex.Search(pattern, realQuotes + literalMarkers, false, false, true, false));
    EXPECT_EQ(regex.GetPattern(), pattern);
    EXPECT_EQ(AllMatches(regex), std::vector<std::string>{"<a href=#引号1.html#引号>"});
}

TEST(RegexObject, SuggestionPatternListsTitlesFollowedByAComma) {
    const Text json =
        Gbk("[{\"data\":{\"category\":\"书名\"},\"value\":\"斗破苍穹\"},"
            "{\"data\":{\"category\":\"作者\"},\"value\":\"天蚕土豆\"},"
            "{\"data\":{\"category\":\"书名\"},\"value\":\"斗罗大陆\"},"
            "{\"data\":{\"category\":\"书名\"},\"value\":\"斗破乾坤\"}]");
    RegexObject regex;
    // After expansion, each "." before "data", "category" and "," stands in for one brace. The
    // pattern ends with a quote, a brace and a comma.
    ASSERT_TRUE(SearchLikeThePages(regex, Gbk(kSuggestionPattern), json));
    // The author entry fails at its category, and the last title is followed by "}]" rather than
    // "},", so only two of the three titles match.
    ASSERT_EQ(regex.MatchCount(), 2);
    EXPECT_EQ(Utf8(regex.SubMatchText(1, 1)), "斗破苍穹");
    EXPECT_EQ(Utf8(regex.SubMatchText(2, 1)), "斗罗大陆");
}

TEST(RegexObject, CharsetPatternFindsTheDeclaredName) {
    RegexObject regex;
    // Without flags, Search still finds matches; the group returns the name exactly as the page
    // writes it, capitals included.
    ASSERT_TRUE(regex.Search(kCharsetPattern, ReadFixture("meta_charset_caps.html")));
    EXPECT_EQ(regex.SubMatchText(1, 1), "GBK");

    struct Case {
        const char* name;
        Text page;
        const char* expected;
    };
    // "the first of two" reads match 1 even though the search finds both. The three cases
    // expecting "" find no match: a blank breaks "charset=", "[^\w]?" allows only one byte before
    // the name, and ".+?" does not cross the line feed. The last case ends the subject with one
    // byte of a two-byte character and must still match.
    const std::vector<Case> cases = {
        {"quoted", "<meta charset=\"utf-8\">", "utf-8"},
        {"in a content attribute",
         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\" />", "gbk"},
        {"unquoted", "<meta charset=gb2312>", "gb2312"},
        {"the first of two", "<meta charset=\"utf-8\"><meta charset=\"big5\">", "utf-8"},
        {"a blank before =", "<meta charset =\"utf-8\">", ""},
        {"a blank and a quote after =", "<meta charset= \"utf-8\">", ""},
        {"tag and name on two lines",
         "<meta http-equiv=\"Content-Type\"\r\ncontent=\"text/html; charset=utf-8\">", ""},
        {"window cut inside a character", "<meta charset=utf-8>" + Gbk("中").substr(0, 1), "utf-8"},
    };
    for (const Case& c : cases) {
        // Search returns true whenever the pattern compiles and runs, even with no match;
        // SubMatchText then gives "".
        EXPECT_TRUE(regex.Search(kCharsetPattern, c.page)) << c.name;
        EXPECT_EQ(regex.SubMatchText(1, 1), c.expected) << c.name;
    }
}

// One search case for ExpectMatches; caseSensitive, multiline and global are passed to Search in
// that order.
struct MatchCase {
    const char* name;
    std::string pattern;  // UTF-8, like the subject and the expected matches
    std::string subject;
    bool caseSensitive;
    bool multiline;
    bool global;
    std::vector<std::string> expected;
};

// Converts each case's pattern and subject to GBK, runs it on a fresh object, and compares every
// match as UTF-8, tagging failures with the case name.
void ExpectMatches(const std::vector<MatchCase>& cases) {
    for (const MatchCase& c : cases) {
        RegexObject regex;
        EXPECT_TRUE(
            regex.Search(Gbk(c.pattern), Gbk(c.subject), c.caseSensitive, c.multiline, c.global))
            << c.name;
        EXPECT_EQ(AllMatches(regex), c.expected) << c.name;
    }
}

TEST(RegexObject, PatternFeaturesThePagesRelyOn) {
    ExpectMatches({
        {"lazy star takes the shortest run",
         "<b>(.*?)</b>",
         "<b>一</b><b>二</b>",
         false,
         false,
         true,
         {"<b>一</b>", "<b>二</b>"}},
        {"greedy star takes the longest run",
         "<b>.*</b>",
         "<b>一</b><b>二</b>",
         false,
         false,
         true,
         {"<b>一</b><b>二</b>"}},
        {"lazy plus takes at least one",
         "a.+?c",
         "acabcabbc",
         false,
         false,
         true,
         {"acabc", "abbc"}},
        {"[^\\w] takes a quote, a blank or a Chinese character",
         "=[^\\w]x",
         "=\"x = x =中x =_x =ax",
         false,
         false,
         true,
         {"=\"x", "= x", "=中x"}},
        {"\\w is ASCII letters, digits and underscore",
         "\\w+",
         "ab_1中文cd",
         false,
         false,
         true,
         {"ab_1", "cd"}},
        {"\\d is ASCII digits", "\\d+", "１２34", false, false, true, {"34"}},
        {"case folds by default",
         "<div>",
         "<div><DIV><Div>",
         false,
         false,
         true,
         {"<div>", "<DIV>", "<Div>"}},
        {"case counts when asked", "<div>", "<div><DIV><Div>", true, false, true, {"<div>"}},
        {"\".\" takes a carriage return but stops at a line feed",
         "a.b",
         "a\nb a\rb",
         false,
         false,
         true,
         {"a\rb"}},
        {"\".*\" ends each line", "a.*", "abc\r\nabd", false, false, true, {"abc\r", "abd"}},
        {"literal tab and CR LF in the pattern",
         "x\r\n\ty",
         "x\r\n\ty x\n\ty x\r\n    y",
         false,
         false,
         true,
         {"x\r\n\ty"}},
        {"^ and $ at line feeds with multiline",
         "^\\w+$",
         "ab\ncd\nef",
         false,
         true,
         true,
         {"ab", "cd", "ef"}},
        {"^ and $ at the ends only without it", "^\\w+$", "ab\ncd\nef", false, false, true, {}},
        {"$ without multiline is the very end", "b$", "ab\n", false, false, true, {}},
        {"groups numbered by opening parenthesis",
         "((\\w)(\\w))-(\\w)",
         "ab-c",
         false,
         false,
         true,
         {"ab-c"}},
        {"\\uXXXX names a character",
         "[\\u4e00-\\u9fa5]+",
         "第1章abc中文",
         false,
         false,
         true,
         {"第", "章", "中文"}},
        {"a group that took no part matches empty", "(a)?b\\1c", "bc", false, false, true, {"bc"}},
        {"a subject without a match", "x", "abc", false, false, true, {}},
        {"an empty subject", "^$", "", false, false, true, {""}},
    });
}

TEST(RegexObject, GlobalFindsAllNonOverlappingMatches) {
    // After an empty match the search moves on by one character, not one byte. So "x*" on "a中"
    // gives three empty matches: before "a", before "中" and at the end. On "baaac", "a*" gives an
    // empty match at 0, "aaa" from 1 to 4, an empty match at 4 and one at the end.
    ExpectMatches({
        {"left to right without overlap", "aa", "aaaaa", false, true, true, {"aa", "aa"}},
        {"the first only without global", "aa", "aaaaa", false, true, false, {"aa"}},
        {"empty matches step one character", "x*", "a中", false, true, true, {"", "", ""}},
        {"an empty match may follow a longer one",
         "a*",
         "baaac",
         false,
         true,
         true,
         {"", "aaa", "", ""}},
        {"an empty pattern", "", "ab", false, true, true, {"", "", ""}},
        {"a lazy star never grows past an empty match",
         "a*?",
         "aa",
         false,
         true,
         true,
         {"", "", ""}},
    });
}

TEST(RegexObject, GroupsAreNumberedByOpeningParenthesis) {
    RegexObject regex;
    // Groups count opening parentheses left to right, skipping "(?:": group 1 is "((\w)(?:\w))", 2
    // is the inner "(\w)", 3 is the "(\w)" after the hyphen and 4 is "(z)".
    ASSERT_TRUE(regex.Search("((\\w)(?:\\w))-(\\w)|(z)", "ab-c"));
    EXPECT_EQ(regex.SubMatchCount(), 4);
    EXPECT_EQ(regex.SubMatchText(1, 1), "ab");
    EXPECT_EQ(regex.SubMatchText(1, 2), "a");
    EXPECT_EQ(regex.SubMatchText(1, 3), "c");
    // Group 4 sits in the alternative that was not taken, so it reads as empty.
    EXPECT_EQ(regex.SubMatchText(1, 4), "");
}

TEST(RegexObject, InvalidPatternsAnswerFalseAndLeaveNothing) {
    // Each pattern is rejected at compile time; the last one defines the same group name twice.
    for (const char* pattern : {"(abc", "[a-", "a{2,1}", "*a", "a\\", "(?<n>a)(?<n>b)"}) {
        RegexObject regex;
        // A successful search first shows that the failed one clears those results rather than
        // leaving them.
        ASSERT_TRUE(regex.Search("(a)", "a"));
        EXPECT_FALSE(regex.Search(pattern, "abc")) << pattern;
        EXPECT_EQ(regex.MatchCount(), 0) << pattern;
        EXPECT_EQ(regex.SubMatchCount(), 0) << pattern;
        EXPECT_EQ(regex.MatchText(1), "") << pattern;
        EXPECT_EQ(regex.SubMatchText(1, 1), "") << pattern;
        EXPECT_EQ(regex.ReplaceMatches("x"), "") << pattern;
        // Even a rejected pattern is kept and returned by GetPattern.
        EXPECT_EQ(regex.GetPattern(), pattern);
    }
}

TEST(RegexObject, RunawayMatchingEndsAsAFailedSearch) {
    const Text subject = std::string(5000, 'a') + "!";
    // Each pattern nests or overlaps repetitions before "$", so a backtracking search over 5000
    // a's followed by "!" tries a huge number of ways to split the run. Search must give up and
    // return false.
    for (const char* pattern : {"(a+)+$", "(a|aa)+$", "(\\w+\\s?)+$", "(.*a){12}$"}) {
        RegexObject regex;
        ASSERT_TRUE(regex.Search("a", subject));
        EXPECT_FALSE(regex.Search(pattern, subject)) << pattern;
        EXPECT_EQ(regex.MatchCount(), 0) << pattern;
        EXPECT_EQ(regex.MatchText(1), "") << pattern;
        // The object stays usable.
        EXPECT_TRUE(regex.Search("a+!", subject)) << pattern;
        EXPECT_EQ(regex.MatchCount(), 1) << pattern;
    }
}

// Recursion that can loop at one place: found by the fuzzer, it ran for a minute and a half.
TEST(RegexObject, RecursionEndsAtOnceOrMatches) {
    RegexObject regex;
    // The alternatives recurse into the whole pattern with "(?0)", and the "|(?0)" alternative
    // recurses without consuming a byte. The flags are case sensitive, single line, global and no
    // marker expansion, and Search is expected to answer false.
    EXPECT_FALSE(regex.Search("\x93\xD2|\xCB(?0)\x07\x93\xD2|(?0)", "\xD2\xFF\x93\xD2", true, false,
                              true, false));
    // "(?R)" re-enters the whole pattern and "(?1)" re-enters group 1. On "bbbb" neither branch
    // consumes anything, and the test expects false rather than a search that merely finds
    // nothing.
    EXPECT_FALSE(regex.Search("a|(?R)", "bbbb"));
    EXPECT_FALSE(regex.Search("(a|(?1))", "bbbb"));
    // Recursion that consumes as it goes still matches.
    ASSERT_TRUE(regex.Search("\\((?:[^()]|(?R))*\\)", "x(a(b)c)y"));
    EXPECT_EQ(regex.MatchText(1), "(a(b)c)");
}

TEST(RegexObject, DeepButFinitePatternsStillMatch) {
    // 20000 "ab" pairs plus "c" make a 40001-byte subject.
    const Text subject = [] {
        Text text;
        for (int i = 0; i < 20000; ++i) {
            text += "ab";
        }
        return text + "c";
    }();
    RegexObject regex;
    // A star repeated 40000 times must still match, so the limit that ends the runaway cases does
    // not end long searches that make steady progress.
    ASSERT_TRUE(regex.Search("^(?:a|b)*c$", subject));
    EXPECT_EQ(regex.MatchCount(), 1);
    ASSERT_TRUE(regex.Search("^((a)|(b))*c$", subject));
    // The last pass of the star took "b", yet group 2 still holds the "a" from the pass before,
    // because a group keeps its last capture.
    EXPECT_EQ(regex.SubMatchText(1, 2), "a");
    EXPECT_EQ(regex.SubMatchText(1, 3), "b");
}

TEST(RegexObject, ASecondSearchDiscardsTheFirst) {
    RegexObject regex;
    ASSERT_TRUE(regex.Search("(\\d)", "1 2 3"));
    ASSERT_EQ(regex.MatchCount(), 3);
    ASSERT_TRUE(regex.Search("(x)(y)", Gbk("中xy")));
    EXPECT_EQ(regex.MatchCount(), 1);
    EXPECT_EQ(regex.SubMatchCount(), 2);
    // The second search found a single match, so index 2 is outside it and gives "".
    EXPECT_EQ(regex.MatchText(2), "");
    EXPECT_EQ(regex.SubMatchText(1, 1), "x");
    EXPECT_EQ(regex.GetPattern(), "(x)(y)");
    // A search that compiles but finds nothing still returns true, with the counts and group text
    // reset to zero and empty.
    ASSERT_TRUE(regex.Search("(\\d)", "abc"));
    EXPECT_EQ(regex.MatchCount(), 0);
    EXPECT_EQ(regex.SubMatchCount(), 0);
    EXPECT_EQ(regex.SubMatchText(1, 1), "");
}

TEST(RegexObject, EmptyBeforeAnySearchAndAfterDestroy) {
    RegexObject regex;
    auto expectEmpty = [](const RegexObject& r) {
        // Starting at 7 shows whether the call wrote the position at all.
        int position = 7;
        EXPECT_EQ(r.GetPattern(), "");
        EXPECT_EQ(r.MatchCount(), 0);
        EXPECT_EQ(r.SubMatchCount(), 0);
        // With the last argument true, the byte position of the result is written, and -2 stands
        // for nothing found.
        EXPECT_EQ(r.MatchText(1, position, true), "");
        EXPECT_EQ(position, -2);
        EXPECT_EQ(r.SubMatchText(1, 1), "");
        EXPECT_EQ(r.ReplaceMatches("x"), "");
    };
    expectEmpty(regex);
    ASSERT_TRUE(regex.Search("a", "a"));
    // Destroy returns the object to its state before any search, pattern included.
    regex.Destroy();
    expectEmpty(regex);
}

TEST(RegexObject, IndexesOutsideWhatWasFoundGiveEmptyText) {
    RegexObject regex;
    ASSERT_TRUE(regex.Search("(\\w)(\\w)", "ab cd"));
    ASSERT_EQ(regex.MatchCount(), 2);
    // The pairs cover match 0, negative and beyond-count matches, group 0 or negative groups in
    // SubMatchText, and groups beyond the pattern's count.
    const std::vector<std::pair<int, int>> outside = {
        {0, 1}, {-1, 1}, {3, 1}, {1, 0}, {1, -1}, {1, 3}, {2, 99},
    };
    for (auto [match, group] : outside) {
        int position = 7;
        EXPECT_EQ(regex.SubMatchText(match, group, position, true), "") << match << "," << group;
        EXPECT_EQ(position, -2) << match << "," << group;
    }
    for (int match : {0, -1, 3}) {
        EXPECT_EQ(regex.MatchText(match), "") << match;
    }
    int untouched = 7;
    // With the last argument false, the position is left untouched even for indexes outside the
    // results.
    regex.SubMatchText(9, 9, untouched, false);
    EXPECT_EQ(untouched, 7);
}

TEST(RegexObject, CloneSharesTheSearchButNotLaterOnes) {
    RegexObject regex;
    // Cloning an object that never searched gives an empty clone.
    EXPECT_EQ(regex.Clone()->MatchCount(), 0);

    ASSERT_TRUE(regex.Search("(\\d+)", Gbk("第1章第22章")));
    // The caller owns the clone. It carries the matches, the pattern and enough of the subject for
    // ReplaceMatches to rebuild the whole text.
    std::unique_ptr<RegexObject> clone = regex.Clone();
    EXPECT_EQ(clone->MatchCount(), 2);
    EXPECT_EQ(clone->SubMatchText(2, 1), "22");
    EXPECT_EQ(clone->GetPattern(), "(\\d+)");
    EXPECT_EQ(Utf8(clone->ReplaceMatches("<$1>")), "第<1>章第<22>章");

    // A later search on the original, and Destroy on the clone, each leave the other object's
    // results as they were.
    ASSERT_TRUE(regex.Search("x", "y"));
    EXPECT_EQ(clone->MatchCount(), 2);
    clone->Destroy();
    EXPECT_EQ(regex.GetPattern(), "x");
}

TEST(RegexObject, ReplaceMatchesFollowsTheReplacementSyntax) {
    struct Case {
        const char* name;
        std::string pattern;  // UTF-8, like subject, replacement and expected
        std::string subject;
        bool global;
        std::string replacement;
        std::string expected;
    };
    // Ten groups give "$10" a real group to refer to.
    const std::string tenGroups = "(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)";
    // A "$" followed by two digits is read as that group when it exists. Otherwise one digit is
    // read and the second stays literal, so "$10" with one group gives "b" then "0". "$0", "$00"
    // and "$05" with one group stay literal. "$&", "$`" and "$'" give the match and the text
    // before and after it, and without global only the first match is replaced.
    const std::vector<Case> cases = {
        {"groups by number", "(\\w+)=(\\w+)", "a=1;b=2", true, "$2=$1", "1=a;2=b"},
        {"the first match only without global", "(\\w+)=(\\w+)", "a=1;b=2", false, "$2=$1",
         "1=a;b=2"},
        {"$& is the match", "\\d+", "第1章第22章", true, "[$&]", "第[1]章第[22]章"},
        {"$` and $' are the text before and after", "b", "abc", true, "<$`|$'>", "a<a|c>c"},
        {"$$ is a dollar", "b", "abc", true, "$$", "a$c"},
        {"$0 stays literal", "b", "abc", true, "$0", "a$0c"},
        {"a group beyond the pattern's stays literal", "(b)", "abc", true, "$2", "a$2c"},
        {"two digits when that group exists", tenGroups, "abcdefghij", true, "$10,$01", "j,a"},
        {"else one digit and a literal digit", "(b)", "abc", true, "$10", "ab0c"},
        {"$05 with one group stays literal", "(b)", "abc", true, "$05", "a$05c"},
        {"$00 stays literal", "(b)", "abc", true, "$00", "a$00c"},
        {"a group that took no part gives empty", "(x)?b", "abc", true, "[$1]", "a[]c"},
        {"a lone or unknown $ stays", "b", "abc", true, "$x$<n>$", "a$x$<n>$c"},
        {"Chinese in subject and replacement", "章", "第一章第二章", true, "回", "第一回第二回"},
        {"empty matches insert between characters", "x*", "中a", true, "-", "-中-a-"},
        {"no match keeps the subject", "z", "abc", true, "-", "abc"},
    };
    for (const Case& c : cases) {
        RegexObject regex;
        ASSERT_TRUE(regex.Search(Gbk(c.pattern), Gbk(c.subject), false, true, c.global)) << c.name;
        EXPECT_EQ(Utf8(regex.ReplaceMatches(Gbk(c.replacement))), c.expected) << c.name;
    }

    RegexObject regex;
    // With no argument, ReplaceMatches replaces with nothing, so "a b \t c" becomes "abc".
    ASSERT_TRUE(regex.Search("\\s+", "a b \t c"));
    EXPECT_EQ(regex.ReplaceMatches(), "abc");
}

TEST(RegexObject, PositionsAreByteOffsetsIntoTheGbkSubject) {
    struct Case {
        const char* name;
        Text pattern;
        Text subject;
        int match;
        int group;  // 0 reads the whole match
        Text text;
        int position;
    };
    // "一二三四ab五ab!": the second "ab" is UTF-16 unit 7 but byte 12, and another "ab"
    // starts at byte 8, between the two.
    const Text twice = Gbk("一二三四ab五ab!");
    // Positions count GBK bytes, so each Chinese character counts 2: "ab" in "中文ab" is at 4. In
    // "一二三四ab五ab!", the first "ab" is at 8, "五" takes bytes 10 and 11, and the second "ab" is at
    // 12. For "a(?=(.*))" on "a中a文", the second "a" is at 3 and its group "文" at 4.
    const std::vector<Case> cases = {
        {"ASCII only", "b+", "aabbb", 1, 0, "bbb", 2},
        {"Chinese before the match", "ab", Gbk("中文ab"), 1, 0, "ab", 4},
        {"the same text earlier on", "ab(?=!)", twice, 1, 0, "ab", 12},
        {"first of two matches", "ab", twice, 1, 0, "ab", 8},
        {"second of two matches", "ab", twice, 2, 0, "ab", 12},
        {"a group after Chinese", Gbk("五(ab)"), twice, 1, 1, "ab", 12},
        {"a Chinese group", Gbk("四(ab五)"), twice, 1, 1, Gbk("ab五"), 8},
        {"an empty group", Gbk("四()"), twice, 1, 1, "", 8},
        {"a group that took no part", "(x)?ab", twice, 1, 1, "", -2},
        {"a pair that is no character is one mark for two bytes", "ab",
         "\x80\xFF" + Gbk("中") + "ab", 1, 0, "ab", 4},
        {"a lead byte with an ASCII trail", "ab", "\x81 ab", 1, 0, "ab", 2},
        {"the ASCII trail after a mark is a unit of its own", "0", "\x81\x30", 1, 0, "0", 1},
        {"a high byte after a bad lead belongs to its unit", "@", "\xFF\x81\x40", 1, 0, "@", 2},
        {"a character after a bad pair", "(.)$", "\x81\xFF\x81\x40", 1, 1, "\x81\x40", 2},
        // A look-ahead group runs past its match, so the next match lies before it.
        {"a match after a group that ran further", "a(?=(.*))", Gbk("a中a文"), 2, 0, "a", 3},
        {"its own group", "a(?=(.*))", Gbk("a中a文"), 2, 1, Gbk("文"), 4},
        {"unreadable bytes come back as they were", "^.",
         "\x80\xFF"
         "ab",
         1, 0, "\x80\xFF", 0},
        {"a mark and its ASCII trail", "^..", "\x80\x61\x62", 1, 0, "\x80\x61", 0},
        {"a lone 0x80 at the end", ".$", "a\x80", 1, 0, "\x80", 1},
        // GB18030: four bytes are one character, of one unit or of a surrogate pair; a pair
        // beyond the basic plane is two units.
        {"after a four-byte character", "ab", "\x81\x39\xEE\x39" + Gbk("中") + "ab", 1, 0, "ab", 6},
        {"after four bytes beyond the basic plane", "ab", "\x95\x32\x82\x36" + Gbk("中") + "ab", 1,
         0, "ab", 6},
        {"after a pair beyond the basic plane", "ab",
         "\xFE\x51"
         "ab",
         1, 0, "ab", 2},
        {"one dot takes four bytes", "^.(.)(.)", "\x81\x39\xEE\x39\x95\x32\x82\x36!", 1, 2, "!", 8},
        {"a group of four bytes beyond the basic plane", "^.(.)",
         "\x81\x39\xEE\x39\x95\x32\x82\x36!", 1, 1, "\x95\x32\x82\x36", 4},
        {"a four-byte character in the pattern", "\x81\x39\xEE\x39", "a\x81\x39\xEE\x39", 1, 0,
         "\x81\x39\xEE\x39", 1},
        {"four bytes that are no character are two marks", "(.)$", "\x84\x31\xA5\x30", 1, 1, "0",
         3},
    };
    for (const Case& c : cases) {
        RegexObject regex;
        ASSERT_TRUE(regex.Search(c.pattern, c.subject)) << c.name;
        // Starting at 7 shows whether the call wrote the position.
        int position = 7;
        // A group of 0 selects MatchText; any other group goes to SubMatchText.
        Text text = c.group == 0 ? regex.MatchText(c.match, position, true)
                                 : regex.SubMatchText(c.match, c.group, position, true);
        EXPECT_EQ(text, c.text) << c.name;
        EXPECT_EQ(position, c.position) << c.name;
    }
}

TEST(RegexObject, PositionsHoldForEveryPairOfHighBytes) {
    // Every lead byte with every byte that could follow it, valid character or not, and a
    // "!" after each pair: the n-th "!" stands at byte 3n + 2.
    Text subject;
    // 128 leads times 192 trails give 24576 three-byte units; the i-th "!" from 1 stands at byte
    // 3(i - 1) + 2.
    for (int lead = 0x80; lead <= 0xFF; ++lead) {
        for (int trail = 0x40; trail <= 0xFF; ++trail) {
            subject += static_cast<char>(lead);
            subject += static_cast<char>(trail);
            subject += '!';
        }
    }
    RegexObject regex;
    ASSERT_TRUE(regex.Search("!", subject));
    // One match per "!" means no pair swallowed the "!" after it.
    ASSERT_EQ(static_cast<size_t>(regex.MatchCount()), subject.size() / 3);
    for (int i = 1; i <= regex.MatchCount(); ++i) {
        int position = -1;
        ASSERT_EQ(regex.MatchText(i, position, true), "!") << i;
        // On failure, the lead and trail of the pair before the "!" are printed in hex.
        ASSERT_EQ(position, 3 * (i - 1) + 2)
            << "pair " << std::hex
            << (static_cast<unsigned char>(subject[3 * (i - 1)]) << 8 |
                static_cast<unsigned char>(subject[3 * (i - 1) + 1]));
    }
}

TEST(RegexObject, PositionsHoldForFourByteSequences) {
    // Every first, second and third byte of a four-byte sequence (the last digit varying with
    // them), characters and not, with a "!" after each: the n-th "!" stands at byte 5n + 4.
    Text subject;
    // 126 first bytes times 10 second bytes times 126 third bytes give 158760 five-byte units. The
    // fourth byte is the digit (first + second + third) mod 10, so it varies with the other three.
    for (int first = 0x81; first <= 0xFE; ++first) {
        for (int second = 0x30; second <= 0x39; ++second) {
            for (int third = 0x81; third <= 0xFE; ++third) {
                subject +=
                    {static_cast<char>(first), static_cast<char>(second), static_cast<char>(third),
                     static_cast<char>(0x30 + (first + second + third) % 10), '!'};
            }
        }
    }
    RegexObject regex;
    ASSERT_TRUE(regex.Search("!", subject));
    // One match per "!" means no sequence swallowed the "!" after it.
    ASSERT_EQ(static_cast<size_t>(regex.MatchCount()), subject.size() / 5);
    for (int i = 1; i <= regex.MatchCount(); ++i) {
        int position = -1;
        ASSERT_EQ(regex.MatchText(i, position, true), "!") << i;
        ASSERT_EQ(position, 5 * (i - 1) + 4)
            << testing::PrintToString(subject.substr(5 * static_cast<size_t>(i - 1), 4));
    }
}

TEST(RegexObject, TextEndsAtItsFirstZeroByte) {
    RegexObject regex;
    // The subject is read only up to its zero byte, so the "c" after it is never seen, yet Search
    // still returns true.
    ASSERT_TRUE(regex.Search("c", std::string("ab\0cd", 5)));
    EXPECT_EQ(regex.MatchCount(), 0);
    // The pattern is also cut at its zero byte, leaving "a", which matches the subject "ab" once.
    ASSERT_TRUE(regex.Search(std::string("a\0c", 3), std::string("ab", 2)));
    EXPECT_EQ(regex.GetPattern(), "a");
    EXPECT_EQ(regex.MatchCount(), 1);
}

}  // namespace
}  // namespace moying
