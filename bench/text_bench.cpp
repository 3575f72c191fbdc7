// Speed of the text routines on inputs of the size the reader meets: a chapter page of
// about 200 KB and an escaped JSON reply of about 50 KB.
#include <benchmark/benchmark.h>

#include <array>
#include <string>

#include "text/code_page.h"
#include "text/decode_escapes.h"
#include "text/find_text.h"
#include "text/replace_many.h"
#include "text/text_primitives.h"

namespace moying {
namespace {

const std::array<Replacement, 5> kCleanup = {{
    {"<p>", "\r\n"},
    {"</p>", "\r\n"},
    {"</br>", ""},
    {"<fontcolor=red><b></b></font>", ""},
    {"COM", ""},
}};

// A chapter page: navigation markup, then the content division with paragraphs of
// Chinese text, a few line-break tags, an advertisement and a site address, then a footer.
const Text& ChapterPage() {
    static const Text page = [] {
        const Text paragraph = Utf8ToGbk(
            "<p>　　萧炎抬起头，望着那片被夕阳染红的天空，心中默默地想着这三年来的种种"
            "遭遇，嘴角不由得泛起一丝苦涩的笑意。他握紧了拳头，低声道：“三十年河东，"
            "三十年河西，莫欺少年穷！”</p></br>");
        const Text advert =
            Utf8ToGbk("<fontcolor=red><b></b></font>请记住本站网址：www.example.COM");
        Text html = Utf8ToGbk(
            "<!DOCTYPE html><html><head><meta charset=\"gbk\"><title>第一千章 决战</title>"
            "</head><body><div class=\"nav\"><a href=\"/\">首页</a><a href=\"/list/\">目录</a>"
            "</div>");
        for (int i = 0; i < 40; ++i) {
            html += Utf8ToGbk("<div class=\"side\"><a href=\"/book/") + std::to_string(i) +
                    Utf8ToGbk(".html\">推荐小说</a></div>\r\n");
        }
        html += "<div id=\"content\">";
        while (html.size() < 195 * 1024) {
            html += paragraph;
            if (html.size() % 7 == 0) {
                html += advert;
            }
        }
        html += "</div><div class=\"footer\">" + Utf8ToGbk("上一章 下一章 返回目录") +
                "</div></body></html>\r\n";
        return html;
    }();
    return page;
}

// A suggestion reply: every Chinese character as a \u escape, slashes escaped, the odd
// apostrophe and percent sign.
const Text& EscapedReply() {
    static const Text reply = [] {
        const Text item =
            "{\"title\":\"\\u6597\\u7834\\u82cd\\u7a79\\u4e4b\\u65e0\\u4e0a\\u5883\\u754c\","
            "\"url\":\"https:\\/\\/www.example.com\\/book\\/1234.html\","
            "\"author\":\"\\u5929\\u8695\\u571f\\u8c46\",\"note\":\"it's 100% \\\"free\\\"\"},";
        Text text = "{\"query\":\"\\u6597\\u7834\",\"suggestions\":[";
        while (text.size() < 50 * 1024) {
            text += item;
        }
        text += "{}]}\r\n";
        return text;
    }();
    return reply;
}

void BM_FindTextContentMarker(benchmark::State& state) {
    const Text& page = ChapterPage();
    const Text marker = "</div><div class=\"footer\">";
    for (auto _ : state) {
        benchmark::DoNotOptimize(FindText(page, marker, 1, false));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_FindTextContentMarker);

void BM_FindTextAbsentIgnoringCase(benchmark::State& state) {
    const Text& page = ChapterPage();
    for (auto _ : state) {
        benchmark::DoNotOptimize(FindText(page, "</TABLE>", 1, true));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_FindTextAbsentIgnoringCase);

void BM_TextBetweenContent(benchmark::State& state) {
    const Text& page = ChapterPage();
    const Text left = Utf8ToGbk("<div id=#引号content#引号>");
    for (auto _ : state) {
        benchmark::DoNotOptimize(TextBetween(page, left, "</div>"));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_TextBetweenContent);

void BM_ReplaceManyChapterCleanup(benchmark::State& state) {
    const Text& page = ChapterPage();
    for (auto _ : state) {
        benchmark::DoNotOptimize(ReplaceMany(page, kCleanup));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_ReplaceManyChapterCleanup);

void BM_DecodeEscapesReply(benchmark::State& state) {
    const Text& reply = EscapedReply();
    for (auto _ : state) {
        benchmark::DoNotOptimize(DecodeEscapes(reply));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * reply.size()));
}
BENCHMARK(BM_DecodeEscapesReply);

// The chapter page read into UTF-16 units, as the text box and the regex engine take it. With
// argument 1 every paragraph also holds characters GBK lacks, read from GB18030 bytes: two
// of four bytes (one beyond the basic plane) and one of two.
void BM_ReadChapterAsUnits(benchmark::State& state) {
    Text page = ChapterPage();
    if (state.range(0) != 0) {
        page = ReplaceAll(page, "</p>", Utf8ToGbk("㐀𪚥€</p>"));
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(GbkToU16(page));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_ReadChapterAsUnits)->Arg(0)->Arg(1);

// The same units written back into the program's text, as a control's text is read.
void BM_WriteChapterFromUnits(benchmark::State& state) {
    Text page = ChapterPage();
    if (state.range(0) != 0) {
        page = ReplaceAll(page, "</p>", Utf8ToGbk("㐀𪚥€</p>"));
    }
    const std::u16string units = GbkToU16(page);
    for (auto _ : state) {
        benchmark::DoNotOptimize(U16ToGbk(units));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_WriteChapterFromUnits)->Arg(0)->Arg(1);

}  // namespace
}  // namespace moying
