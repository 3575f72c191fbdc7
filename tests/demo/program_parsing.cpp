#include "program_parsing.h"

#include <algorithm>
#include <initializer_list>
#include <memory>

#include "text/code_page.h"
#include "text/decode_escapes.h"

#if MOYING_DEMO_TEST_WITH_PROGRAM
#include "app/book_search.h"
#include "app/title_suggestions.h"
#include "reader/chapter_index.h"
#include "reader/chapter_text.h"
#else
#include "text/find_text.h"
#include "text/json_object.h"
#include "text/regex_object.h"
#include "text/replace_many.h"
#endif

namespace moying::demo_test {

#if MOYING_DEMO_TEST_WITH_PROGRAM

std::vector<ResultCells> ResultRowsOf(const Text& page) {
    return ResultRows(page);
}

std::vector<Text> SuggestionTitlesOf(const Text& reply) {
    return SuggestionTitles(SuggestionsJson(DecodeEscapes(reply)));
}

std::vector<Link> ChapterLinksOf(const Text& indexPage) {
    std::vector<Link> links;
    for (ChapterLink& link : ChapterLinks(CutChapterIndex(indexPage))) {
        links.push_back({std::move(link.address), std::move(link.name)});
    }
    return links;
}

Text ChapterTextOf(const Text& chapterPage) {
    return moying::ChapterTextOf(chapterPage);
}

bool UsesProgramRoutines() {
    return true;
}

#else

namespace {

// Every match of pattern (case-insensitive, "." stopping at line ends, "#引号" a quote) with
// the given groups of each.
std::vector<std::vector<Text>> Matches(const Text& pattern, const Text& subject,
                                       std::initializer_list<int> groups) {
    RegexObject regex;
    std::vector<std::vector<Text>> found;
    if (!regex.Search(pattern, subject, false, false, true, true)) {
        return found;
    }
    for (int i = 1; i <= regex.MatchCount(); ++i) {
        std::vector<Text>& match = found.emplace_back();
        for (const int group : groups) {
            match.push_back(regex.SubMatchText(i, group));
        }
    }
    return found;
}

}  // namespace

std::vector<ResultCells> ResultRowsOf(const Text& page) {
    static const Text pattern =
        "<td class=\"odd\"><a href=\"(.*?)\">(.*?)</a></td>\r\n"
        "    <td class=\"even\"><a href=\"(.*?)\" target=\"_blank\">(.*?)</a></td>\r\n"
        "    <td class=\"odd\">(.*?)</td>\r\n"
        "\t<td class=\"even\">(.*?)</td>\r\n"
        "    <td class=\"odd\" align=\"center\">(.*?)</td>\r\n"
        "    <td class=\"even\" align=\"center\">(.*?)</td>";
    std::vector<ResultCells> rows;
    for (const std::vector<Text>& match : Matches(pattern, page, {2, 1, 5, 4, 3, 7, 6, 8})) {
        ResultCells& cells = rows.emplace_back();
        std::copy(match.begin(), match.end(), cells.begin());
    }
    return rows;
}

std::vector<Text> SuggestionTitlesOf(const Text& reply) {
    static const Text pattern = Utf8ToGbk(
        ".#引号data#引号:.#引号category#引号:#引号书名#引号.,#引号value#引号:#引号(.*?)#引号}[,\\]"
        "]");
    JsonObject json;
    if (!json.Parse(DecodeEscapes(reply))) {
        return {};
    }
    const std::unique_ptr<JsonObject> member = json.GetObject("suggestions");
    std::vector<Text> titles;
    for (std::vector<Text>& match :
         Matches(pattern, member ? member->ToJson() : Text("null"), {1})) {
        titles.push_back(std::move(match[0]));
    }
    return titles;
}

std::vector<Link> ChapterLinksOf(const Text& indexPage) {
    static const Text pattern = Utf8ToGbk("<dd><a href=#引号(.*?)#引号>(.*?)</a></dd>");
    std::vector<Link> links;
    for (std::vector<Text>& match :
         Matches(pattern, TextBetween(indexPage, Utf8ToGbk("正文"), "</html>"), {1, 2})) {
        links.push_back({std::move(match[0]), std::move(match[1])});
    }
    return links;
}

Text ChapterTextOf(const Text& chapterPage) {
    static const Replacement cleanup[] = {
        {"<p>", "\r\n"}, {"</p>", "\r\n"}, {"</br>", ""}, {"<fontcolor=red><b></b></font>", ""},
        {"COM", ""},
    };
    return ReplaceMany(TextBetween(chapterPage, "<div id=\"content\">", "</div>"), cleanup);
}

bool UsesProgramRoutines() {
    return false;
}

#endif

}  // namespace moying::demo_test
