// Speed of RegexObject with the program's own patterns over pages larger than the site
// sends: a search result page of 600 rows and a chapter index of 4000 chapters. The
// near-miss page has rows whose line breaks lack the carriage return, so every row starts
// a match attempt that runs to its last line before failing.
#include <benchmark/benchmark.h>

#include <string>

#include "text/code_page.h"
#include "text/regex_object.h"

namespace moying {
namespace {

const Text kResultRowPattern =
    "<td class=\"odd\"><a href=\"(.*?)\">(.*?)</a></td>\r\n"
    "    <td class=\"even\"><a href=\"(.*?)\" target=\"_blank\">(.*?)</a></td>\r\n"
    "    <td class=\"odd\">(.*?)</td>\r\n"
    "\t<td class=\"even\">(.*?)</td>\r\n"
    "    <td class=\"odd\" align=\"center\">(.*?)</td>\r\n"
    "    <td class=\"even\" align=\"center\">(.*?)</td>";

Text ResultPage(int rows, const char* lineBreak) {
    Text page = Utf8ToGbk(
        "<html>\r\n<head>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; "
        "charset=gbk\" />\r\n<title>搜索结果 - 墨萤书屋</title>\r\n</head>\r\n<body>\r\n"
        "<table class=\"grid\" width=\"100%\" align=\"center\">\r\n");
    for (int i = 0; i < rows; ++i) {
        const std::string n = std::to_string(i);
        const std::string br = lineBreak;
        page += Utf8ToGbk(
            "  <tr>" + br + "    <td class=\"odd\"><a href=\"http://www.example.com/book/" + n +
            "/\">斗破苍穹之" + n + "</a></td>" + br +
            "    <td class=\"even\"><a href=\"http://www.example.com/book/" + n +
            "/20391077.html\" target=\"_blank\">第一千六百二十三章 结束，也是开始</a></td>" + br +
            "    <td class=\"odd\">天蚕土豆</td>" + br + "\t<td class=\"even\">5315K</td>" + br +
            "    <td class=\"odd\" align=\"center\">13-07-27</td>" + br +
            "    <td class=\"even\" align=\"center\">完成</td>" + br + "  </tr>" + br);
    }
    return page + "</table>\r\n</body>\r\n</html>\r\n";
}

Text ChapterIndexPage(int chapters) {
    Text page = Utf8ToGbk("<html>\r\n<body>\r\n<div id=\"list\">\r\n<dl>\r\n<dt>正文</dt>\r\n");
    for (int i = 0; i < chapters; ++i) {
        page += Utf8ToGbk("<dd><a href=\"/book/18/18852/" + std::to_string(5341826 + i) +
                          ".html\">第" + std::to_string(i + 1) + "章 陨落的天才</a></dd>\r\n");
    }
    return page + Utf8ToGbk("</dl>\r\n</div>\r\n</body>\r\n</html>\r\n");
}

// Runs the search and reads every group of every match, as the result list does.
void RunAndRead(benchmark::State& state, const Text& pattern, const Text& page, int groups) {
    for (auto _ : state) {
        RegexObject regex;
        if (!regex.Search(pattern, page, false, false, true, true)) {
            state.SkipWithError("search failed");
            return;
        }
        size_t bytes = 0;
        for (int i = 1; i <= regex.MatchCount(); ++i) {
            for (int g = 1; g <= groups; ++g) {
                bytes += regex.SubMatchText(i, g).size();
            }
        }
        benchmark::DoNotOptimize(bytes);
        state.counters["matches"] = regex.MatchCount();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(page.size()));
}

void BM_ResultRows(benchmark::State& state) {
    static const Text page = ResultPage(600, "\r\n");
    RunAndRead(state, kResultRowPattern, page, 8);
}
BENCHMARK(BM_ResultRows)->Unit(benchmark::kMillisecond);

void BM_ResultRowsNearMiss(benchmark::State& state) {
    static const Text page = ResultPage(600, "\n");
    RunAndRead(state, kResultRowPattern, page, 8);
}
BENCHMARK(BM_ResultRowsNearMiss)->Unit(benchmark::kMillisecond);

void BM_ChapterIndex(benchmark::State& state) {
    static const Text page = ChapterIndexPage(4000);
    RunAndRead(state, Utf8ToGbk("<dd><a href=#引号(.*?)#引号>(.*?)</a></dd>"), page, 2);
}
BENCHMARK(BM_ChapterIndex)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace moying
