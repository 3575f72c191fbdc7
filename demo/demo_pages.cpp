/*
 * Answers the demo novel site's GET targets with plain functions. Respond percent-decodes the path
 * and dispatches it to the home page, the search page, the autocomplete JSON, a book's index or a
 * chapter page. Pages are assembled in UTF-8 and converted with Utf8ToGbk for GBK output, while a
 * search keyword stays in the raw GBK bytes it arrived in. Matching walks GBK text character by
 * character so that a keyword never matches across a character boundary. The only data read is the
 * read-only catalog.
 */
#include "demo/demo_pages.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>

#include "text/code_page.h"

namespace moying::demo {
namespace {

constexpr std::string_view kSiteName = "墨萤书屋";
constexpr std::string_view kSearchPath = "/modules/article/search.php";
constexpr std::string_view kSuggestPath = "/ajax/Search/AutoComplete";
constexpr std::string_view kHtmlGbk = "text/html; charset=gbk";
constexpr std::string_view kHtmlUtf8 = "text/html; charset=utf-8";
constexpr std::string_view kDocType =
    "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
    "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\r\n"
    "<html xmlns=\"http://www.w3.org/1999/xhtml\">\r\n";
constexpr std::string_view kGbkMeta =
    "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\" />\r\n";
constexpr std::string_view kUtf8Meta = "<meta charset=\"utf-8\">\r\n";
// How many of the newest chapters the index page lists ahead of the whole list.
constexpr size_t kLatestLinks = 9;

// The site's header: logo, search form and the category bar, in UTF-8, in two parts around the
// search box's value.
constexpr std::string_view kHeaderBeforeValue =
    "<div class=\"header\">\r\n  <div class=\"logo\"><a href=\"/\">墨萤书屋</a></div>\r\n"
    "  <form name=\"articlesearch\" action=\"/modules/article/search.php\" method=\"get\">\r\n"
    "    <input type=\"text\" name=\"searchkey\" class=\"search\" value=\"";
constexpr std::string_view kHeaderAfterValue =
    "\" />\r\n"
    "    <input type=\"submit\" class=\"searchBtn\" value=\"搜索\" />\r\n"
    "  </form>\r\n"
    "</div>\r\n"
    "<div class=\"nav\"><ul><li><a href=\"/\">首页</a></li><li><a href=\"/\">玄幻</a></li>"
    "<li><a href=\"/\">都市</a></li><li><a href=\"/\">科幻</a></li>"
    "<li><a href=\"/\">散文</a></li></ul></div>\r\n";

// The header with an empty search box, in UTF-8.
std::string Header() {
    return std::string(kHeaderBeforeValue) + std::string(kHeaderAfterValue);
}

std::string Footer() {
    return "<div class=\"footer\"><p>本站所有小说均为示例文本，仅供演示。</p>"
           "<p>Copyright &copy; 墨萤书屋</p></div>\r\n";
}

// The page in the book's charset: UTF-8 stays, GBK is converted.
std::string InCharset(const DemoBook& book, const std::string& utf8) {
    return book.charset == PageCharset::kUtf8 ? utf8 : Utf8ToGbk(utf8);
}

std::string_view MetaOf(const DemoBook& book) {
    return book.charset == PageCharset::kUtf8 ? kUtf8Meta : kGbkMeta;
}

std::string ChapterFile(int n) {
    // Gives a relative link such as "7.html", which resolves inside the book's directory
    // "/book/<id>/".
    return std::to_string(n) + ".html";
}

// Bytes that would break the markup, written as entities. The four are ASCII below 0x40, so
// they never stand inside a GBK character.
std::string HtmlEscape(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '&':
                out += "&amp;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// The number of bytes of the GBK character at text[i]: 2 for a lead byte with a byte after it.
size_t CharacterSize(std::string_view text, size_t i) {
    // Any byte from 0x81 up is taken as a lead byte. Example: 0xC9 0xBD gives 2, while a lone 0xC9
    // as the last byte gives 1.
    return static_cast<unsigned char>(text[i]) >= 0x81 && i + 1 < text.size() ? 2 : 1;
}

// True when needle, whole characters only, stands in text at the start of one of its
// characters.
bool ContainsGbk(std::string_view text, std::string_view needle) {
    // An empty needle matches nothing, and a needle longer than the text cannot fit.
    if (needle.empty() || needle.size() > text.size()) {
        return false;
    }
    if (static_cast<unsigned char>(needle.back()) >= 0x81) {
        // A lead byte at the end is half a character unless it is the trail of one.
        size_t i = 0;
        // Walks the needle by characters. If the walk stops on the last byte, that byte begins a
        // character of its own. Example: needle "a" 0xC9 gives i = 1 = size - 1, so it is
        // rejected. Needle 0xC9 0xBD gives i = 2, so it is kept.
        while (i + 1 < needle.size()) {
            i += CharacterSize(needle, i);
        }
        if (i == needle.size() - 1) {
            return false;
        }
    }
    // Steps through the text by characters, so a match can only begin where a character begins.
    // Example: in 0xC9 0xBD 0xD6 0xD0 the needle 0xBD 0xD6 is never tried at byte 1, because i
    // goes 0 and then 2.
    for (size_t i = 0; i + needle.size() <= text.size(); i += CharacterSize(text, i)) {
        if (text.compare(i, needle.size(), needle) == 0) {
            return true;
        }
    }
    return false;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    if (prefix.size() > text.size()) {
        return false;
    }
    for (size_t i = 0; i < prefix.size(); ++i) {
        const auto a = static_cast<unsigned char>(text[i]);
        const auto b = static_cast<unsigned char>(prefix[i]);
        // Bytes are compared as unsigned char after tolower, so ASCII letters match in either
        // case.
        if (std::tolower(a) != std::tolower(b)) {
            return false;
        }
    }
    return true;
}

bool IsAscii(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

// The keyword as the page may show it: only text that is valid GBK is echoed.
std::string EchoableKeyword(const std::string& keywordGbk) {
    // When converting to UTF-8 and back does not give the same bytes, nothing is echoed at all.
    // Otherwise the four markup bytes are escaped, so the keyword cannot end the value attribute
    // it is placed in.
    if (Utf8ToGbk(GbkToUtf8(keywordGbk)) != keywordGbk) {
        return {};
    }
    return HtmlEscape(keywordGbk);
}

bool IsHostHeader(std::string_view host) {
    // Allows up to 255 bytes of letters, digits, '.', '-', ':' for a port, and brackets for an
    // IPv6 address. Example: "localhost:8080" passes, while "a/b" fails and Respond uses the
    // fallback host.
    if (host.empty() || host.size() > 255) {
        return false;
    }
    for (const char c : host) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) == 0 && c != '.' && c != '-' && c != ':' && c != '[' && c != ']') {
            return false;
        }
    }
    return true;
}

// A decimal number without sign or leading zeros, or nothing.
std::optional<int> CanonicalNumber(std::string_view text) {
    // At most nine digits always fit an int, since 999999999 is less than 2^31. Leading zeros are
    // refused, so "/book/01/" does not reach book 1 and gets a 404 instead.
    if (text.empty() || text.size() > 9 || (text.size() > 1 && text[0] == '0')) {
        return std::nullopt;
    }
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

DemoReply HtmlReply(std::string body, int status = 200) {
    // Uses the GBK content type; the home page, search page and 404 page served through it are all
    // GBK.
    return {status, std::string(kHtmlGbk), std::move(body), {}};
}

DemoReply NotFound() {
    std::string page(kDocType);
    page += "<head>\r\n";
    page += kGbkMeta;
    page += "<title>404 Not Found</title>\r\n</head>\r\n<body>\r\n";
    page += Header();
    page += "<div id=\"main\"><h1>404 Not Found</h1><p>您要找的页面不存在。</p></div>\r\n";
    page += Footer();
    page += "</body>\r\n</html>\r\n";
    // The page is assembled in UTF-8 and converted once, and it is answered with status 404.
    return HtmlReply(Utf8ToGbk(page), 404);
}

// "/book/<id>/…": the book and what follows its directory, or nothing.
struct BookPath {
    const DemoBook* book = nullptr;
    bool slash = false;     // the directory's slash is there
    std::string_view rest;  // after "/book/<id>/"
};

std::optional<BookPath> ParseBookPath(std::string_view path) {
    // Examples: "/book/3" gives book 3 without the slash, which Respond redirects. "/book/3/"
    // gives an empty rest, which is the index page. "/book/3/7.html" gives rest "7.html". An id
    // that is not in the catalog gives nothing.
    constexpr std::string_view kPrefix = "/book/";
    if (!path.starts_with(kPrefix)) {
        return std::nullopt;
    }
    path.remove_prefix(kPrefix.size());
    const size_t slash = path.find('/');
    // With no slash, substr(0, npos) takes the whole remainder as the id.
    const std::optional<int> id = CanonicalNumber(path.substr(0, slash));
    if (!id) {
        return std::nullopt;
    }
    const DemoBook* book = FindDemoBook(*id);
    if (book == nullptr) {
        return std::nullopt;
    }
    if (slash == std::string_view::npos) {
        return BookPath{book, false, {}};
    }
    return BookPath{book, true, path.substr(slash + 1)};
}

// n for "<n>.html" after the directory of a book that has a chapter n.
std::optional<int> ChapterNumber(const BookPath& bookPath) {
    constexpr std::string_view kHtml = ".html";
    // Without the directory's slash there is no chapter.
    if (!bookPath.slash || !bookPath.rest.ends_with(kHtml)) {
        return std::nullopt;
    }
    const std::optional<int> n =
        CanonicalNumber(bookPath.rest.substr(0, bookPath.rest.size() - kHtml.size()));
    // Example: "7.html" gives 7, which is accepted only when the book has at least 7 chapters.
    // "0.html" fails the lower bound, "07.html" fails CanonicalNumber, and "a/7.html" is not a
    // number.
    if (!n || *n < 1 || *n > static_cast<int>(bookPath.book->chapters.size())) {
        return std::nullopt;
    }
    return n;
}

}  // namespace

std::string PercentDecode(std::string_view text, bool plusIsSpace) {
    // Gives -1 for any byte that is not a hex digit, which keeps a malformed escape as it stands.
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        if (c >= 'a' && c <= 'f') {
            return c - 'a' + 10;
        }
        if (c >= 'A' && c <= 'F') {
            return c - 'A' + 10;
        }
        return -1;
    };
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Example: "%C9%BD" becomes the bytes 0xC9 0xBD. A '%' without two hex digits after it,
        // such as "%G1", stays as it is. The i += 2 and the loop's ++i together step past all
        // three bytes.
        if (c == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
            out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
            i += 2;
        } else if (c == '+' && plusIsSpace) {
            out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<std::string> QueryField(std::string_view target, std::string_view name) {
    // The query runs from the first '?' up to any '#'.
    const size_t question = target.find('?');
    if (question == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view query = target.substr(question + 1);
    query = query.substr(0, query.find('#'));
    while (true) {
        const size_t amp = query.find('&');
        const std::string_view field = query.substr(0, amp);
        const size_t equals = field.find('=');
        // Field names are decoded before they are compared, so "search%6Bey" matches "searchkey".
        // A field without '=' gives an empty value, and only the first matching field counts.
        // Example: "?a=1&searchkey=%C9%BD" gives 0xC9 0xBD.
        if (PercentDecode(field.substr(0, equals), true) == name) {
            return equals == std::string_view::npos ? std::string()
                                                    : PercentDecode(field.substr(equals + 1), true);
        }
        if (amp == std::string_view::npos) {
            return std::nullopt;
        }
        query.remove_prefix(amp + 1);
    }
}

std::vector<const DemoBook*> MatchingBooks(const std::string& keywordGbk) {
    std::vector<const DemoBook*> found;
    // An empty keyword finds nothing, so the search page shows its prompt instead of listing every
    // book.
    if (keywordGbk.empty()) {
        return found;
    }
    // The key prefix is tried only for an all-ASCII keyword, since a key holds only ASCII. Titles
    // and authors are converted to GBK on each call so that ContainsGbk compares like with like.
    const bool ascii = IsAscii(keywordGbk);
    for (const DemoBook& book : DemoBooks()) {
        if (ContainsGbk(Utf8ToGbk(book.title), keywordGbk) ||
            ContainsGbk(Utf8ToGbk(book.author), keywordGbk) ||
            (ascii && StartsWithIgnoringCase(book.key, keywordGbk))) {
            found.push_back(&book);
        }
    }
    return found;
}

std::string SearchPage(const std::string& keywordGbk, const std::string& host) {
    const std::vector<const DemoBook*> books = MatchingBooks(keywordGbk);
    // Computed once and used in both captions and the search box.
    const std::string echo = EchoableKeyword(keywordGbk);
    const std::string base = "http://" + host + "/book/";

    // The parts around the keyword are written in UTF-8 and converted; the keyword goes in as
    // the GBK bytes it came as.
    std::string page = Utf8ToGbk(std::string(kDocType) + "<head>\r\n" + std::string(kGbkMeta) +
                                 "<title>搜索结果_" + std::string(kSiteName) + "</title>\r\n" +
                                 "<link rel=\"stylesheet\" type=\"text/css\" "
                                 "href=\"/css/style.css\" />\r\n</head>\r\n<body>\r\n");
    // The keyword sits between the header's two halves, as the search box's value.
    page += Utf8ToGbk(kHeaderBeforeValue) + echo + Utf8ToGbk(kHeaderAfterValue);
    page += Utf8ToGbk(
        "<div id=\"main\">\r\n<table class=\"grid\" width=\"100%\" align=\"center\">\r\n");
    // There are three captions: a prompt for an empty keyword, a not-found message, or the number
    // of books found.
    if (keywordGbk.empty()) {
        page += Utf8ToGbk("<caption>请输入搜索关键字</caption>\r\n");
    } else if (books.empty()) {
        page += Utf8ToGbk("<caption>没有找到与“") + echo + Utf8ToGbk("”相关的小说</caption>\r\n");
    } else {
        page += Utf8ToGbk("<caption>搜索“") + echo +
                Utf8ToGbk("”的结果，共 " + std::to_string(books.size()) + " 部</caption>\r\n");
    }
    // The table rows are built in UTF-8 together with the catalog's UTF-8 fields, then converted
    // once at the end.
    std::string rows =
        "  <tr>\r\n"
        "    <th>文章名称</th>\r\n"
        "    <th>最新章节</th>\r\n"
        "    <th>作者</th>\r\n"
        "    <th>字数</th>\r\n"
        "    <th>更新</th>\r\n"
        "    <th>状态</th>\r\n"
        "  </tr>\r\n";
    for (const DemoBook* book : books) {
        const std::string index = base + std::to_string(book->id) + "/";
        const int latest = static_cast<int>(book->chapters.size());
        rows += "  <tr id=\"nr\">\r\n";
        rows += "    <td class=\"odd\"><a href=\"" + index + "\">" + book->title + "</a></td>\r\n";
        // Links to the last chapter, whose number is the chapter count.
        rows += "    <td class=\"even\"><a href=\"" + index + ChapterFile(latest) +
                "\" target=\"_blank\">" + book->chapters.back().name + "</a></td>\r\n";
        rows += "    <td class=\"odd\">" + book->author + "</td>\r\n";
        rows += "\t<td class=\"even\">" + WordCount(*book) + "</td>\r\n";
        rows += "    <td class=\"odd\" align=\"center\">" + book->updated + "</td>\r\n";
        rows += "    <td class=\"even\" align=\"center\">" + book->status + "</td>\r\n";
        rows += "  </tr>\r\n";
    }
    // All results fit on one page, so the page counter always reads "1/1".
    rows +=
        "</table>\r\n"
        "<div class=\"pages\"><div id=\"pagelink\" class=\"pagelink\">"
        "<em id=\"pagestats\">1/1</em></div></div>\r\n"
        "</div>\r\n";
    rows += Footer();
    rows += "</body>\r\n</html>\r\n";
    page += Utf8ToGbk(rows);
    return page;
}

std::string JsonString(std::string_view utf8) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    // Works on UTF-16 units, so a character beyond the basic plane comes out as two escapes, one
    // per surrogate.
    for (const char16_t unit : Utf8ToU16(utf8)) {
        if (unit == u'"' || unit == u'\\') {
            out += '\\';
            out += static_cast<char>(unit);
        } else if (unit >= 0x20 && unit < 0x7F) {
            out += static_cast<char>(unit);
        } else {
            out += "\\u";
            // Shifts of 12, 8, 4 and 0 give four lower-case hex digits, most significant first.
            for (int shift = 12; shift >= 0; shift -= 4) {
                out += kHex[(unit >> shift) & 0xF];
            }
        }
    }
    out += '"';
    return out;
}

std::string SuggestionReply(const std::string& queryUtf8) {
    std::string reply = "{\"query\": " + JsonString(queryUtf8) + ", \"suggestions\": [";
    bool first = true;
    auto add = [&](std::string_view category, const std::string& value) {
        if (!first) {
            reply += ", ";
        }
        first = false;
        reply += "{\"data\": {\"category\": " + JsonString(category) +
                 "}, \"value\": " + JsonString(value) + "}";
    };
    std::vector<std::string> authors;
    // The query is converted to GBK so it can be matched with MatchingBooks. Each book adds its
    // title, and then its author unless that author is already listed. Example: two books by one
    // author give title, author, title.
    for (const DemoBook* book : MatchingBooks(Utf8ToGbk(queryUtf8))) {
        add("书名", book->title);
        if (std::find(authors.begin(), authors.end(), book->author) == authors.end()) {
            authors.push_back(book->author);
            add("作者", book->author);
        }
    }
    reply += "]}";
    return reply;
}

std::string IndexPage(const DemoBook& book) {
    const int count = static_cast<int>(book.chapters.size());
    std::string page(kDocType);
    page += "<head>\r\n";
    page += MetaOf(book);
    page += "<title>" + book.title + "最新章节列表_" + book.author + "_" + std::string(kSiteName) +
            "</title>\r\n";
    page += "<meta name=\"keywords\" content=\"" + book.title + "," + book.author + "," +
            book.title + "最新章节\" />\r\n";
    page += "<meta name=\"description\" content=\"" + book.intro + "\" />\r\n";
    page += "</head>\r\n<body>\r\n";
    page += Header();
    page += "<div class=\"box_con\">\r\n<div class=\"con_top\"><a href=\"/\">";
    page += kSiteName;
    page += "</a> &gt; <a href=\"/\">" + book.category + "</a> &gt; " + book.title +
            "最新章节列表</div>\r\n";
    page += "<div id=\"maininfo\">\r\n<div id=\"info\">\r\n<h1>" + book.title + "</h1>\r\n";
    page += "<p>作&nbsp;&nbsp;&nbsp;&nbsp;者：" + book.author + "</p>\r\n";
    page += "<p>状&nbsp;&nbsp;&nbsp;&nbsp;态：" + book.status + "</p>\r\n";
    // updated holds "YY-MM-DD", so "20" makes a four-digit year.
    page += "<p>最后更新：20" + book.updated + "</p>\r\n";
    page += "<p>最新章节：<a href=\"" + ChapterFile(count) + "\">" + book.chapters.back().name +
            "</a></p>\r\n";
    page += "</div>\r\n<div id=\"intro\"><p>" + book.intro + "</p></div>\r\n</div>\r\n</div>\r\n";
    page += "<div class=\"box_con\">\r\n<div id=\"list\">\r\n<dl>\r\n";
    page += "<dt>《" + book.title + "》最新章节（提示：最新章节可能会延时显示）</dt>\r\n";
    // Lists the newest chapters first. Example: 20 chapters give links 20 down to 12, nine in all,
    // because count - n reaches 9 at n = 11. A book of 4 chapters lists 4 down to 1, stopped by n
    // >= 1.
    for (int n = count; n >= 1 && static_cast<size_t>(count - n) < kLatestLinks; --n) {
        page += "<dd><a href=\"" + ChapterFile(n) + "\">" +
                book.chapters[static_cast<size_t>(n - 1)].name + "</a></dd>\r\n";
    }
    page += "<dt>《" + book.title + "》正文</dt>\r\n";
    for (int n = 1; n <= count; ++n) {
        page += "<dd><a href=\"" + ChapterFile(n) + "\">" +
                book.chapters[static_cast<size_t>(n - 1)].name + "</a></dd>\r\n";
    }
    page += "</dl>\r\n</div>\r\n</div>\r\n";
    page += Footer();
    page += "</body>\r\n</html>";
    // The whole page, intro and names included, is built in UTF-8 and converted only for a GBK
    // book.
    return InCharset(book, page);
}

std::string ChapterPage(const DemoBook& book, int n) {
    // at() throws std::out_of_range for n outside 1 to count; Respond passes only numbers that
    // ChapterNumber has checked.
    const DemoChapter& chapter = book.chapters.at(static_cast<size_t>(n - 1));
    const int count = static_cast<int>(book.chapters.size());
    // The first chapter's "previous" and the last chapter's "next" link back to the index "./".
    const std::string previous = n > 1 ? ChapterFile(n - 1) : "./";
    const std::string next = n < count ? ChapterFile(n + 1) : "./";
    const std::string navigation = "<a href=\"" + previous +
                                   "\">上一章</a> &larr; <a href=\"./\">章节目录</a> &rarr; "
                                   "<a href=\"" +
                                   next + "\">下一章</a>";
    std::string page(kDocType);
    page += "<head>\r\n";
    page += MetaOf(book);
    page +=
        "<title>" + chapter.name + "_" + book.title + "_" + std::string(kSiteName) + "</title>\r\n";
    page += "<meta name=\"keywords\" content=\"" + book.title + "," + chapter.name + "\" />\r\n";
    page += "</head>\r\n<body>\r\n";
    page += Header();
    page += "<div class=\"content_read\">\r\n<div class=\"box_con\">\r\n";
    page += "<div class=\"con_top\"><a href=\"/\">";
    page += kSiteName;
    page += "</a> &gt; <a href=\"./\">" + book.title + "</a> &gt; " + chapter.name + "</div>\r\n";
    page += "<div class=\"bookname\">\r\n<h1>" + chapter.name + "</h1>\r\n";
    page += "<div class=\"bottem1\">" + navigation + "</div>\r\n</div>\r\n";
    page += "<div id=\"content\">" + ServedContent(chapter) + "</div>\r\n";
    page += "<div class=\"bottem2\">" + navigation + "</div>\r\n";
    page += "</div>\r\n</div>\r\n";
    page += Footer();
    page += "</body>\r\n</html>\r\n";
    return InCharset(book, page);
}

std::string HomePage() {
    std::string page(kDocType);
    page += "<head>\r\n";
    page += kGbkMeta;
    page += "<title>";
    page += kSiteName;
    page += "</title>\r\n</head>\r\n<body>\r\n";
    page += Header();
    page += "<div id=\"main\">\r\n<h2>全部小说</h2>\r\n<ul>\r\n";
    for (const DemoBook& book : DemoBooks()) {
        page += "<li><a href=\"/book/" + std::to_string(book.id) + "/\">" + book.title + "</a> " +
                book.author + "（" + book.category + "，" + book.status + "，" +
                std::to_string(book.chapters.size()) + " 章）</li>\r\n";
    }
    page += "</ul>\r\n</div>\r\n";
    page += Footer();
    page += "</body>\r\n</html>\r\n";
    // Always GBK, whatever charset each book uses.
    return Utf8ToGbk(page);
}

DemoReply Respond(std::string_view target, std::string_view host, std::string_view fallbackHost) {
    // The search page's absolute links use this host.
    const std::string site(IsHostHeader(host) ? host : fallbackHost);
    // The path is everything before the first '?' or '#', percent-decoded with '+' kept literal.
    // Example: "/book/%31/" reaches book 1.
    const std::string path = PercentDecode(target.substr(0, target.find_first_of("?#")), false);
    if (path == "/" || path == "/index.html") {
        return HtmlReply(HomePage());
    }
    if (path == kSearchPath) {
        // A missing searchkey field becomes an empty keyword, which shows the prompt. The decoded
        // bytes are taken as GBK.
        return HtmlReply(SearchPage(QueryField(target, "searchkey").value_or(""), site));
    }
    if (path == kSuggestPath) {
        // The autocomplete query is taken as UTF-8 bytes, unlike the search keyword.
        return {
            200, "application/json", SuggestionReply(QueryField(target, "query").value_or("")), {}};
    }
    const std::optional<BookPath> bookPath = ParseBookPath(path);
    if (!bookPath) {
        return NotFound();
    }
    const DemoBook& book = *bookPath->book;
    // Index and chapter pages are labelled with the book's own charset; the redirect and the 404
    // page stay GBK.
    const std::string contentType(book.charset == PageCharset::kUtf8 ? kHtmlUtf8 : kHtmlGbk);
    if (!bookPath->slash) {
        // Example: "/book/3" is answered with 301 and Location "/book/3/", and an empty body.
        return {301, std::string(kHtmlGbk), {}, "/book/" + std::to_string(book.id) + "/"};
    }
    if (bookPath->rest.empty()) {
        return {200, contentType, IndexPage(book), {}};
    }
    const std::optional<int> n = ChapterNumber(*bookPath);
    if (!n) {
        return NotFound();
    }
    return {200, contentType, ChapterPage(book, *n), {}};
}

std::optional<int> ChapterNumberOf(std::string_view target) {
    // Decodes and parses the target exactly as Respond does, so it agrees with Respond on which
    // targets get a chapter page.
    const std::string path = PercentDecode(target.substr(0, target.find_first_of("?#")), false);
    const std::optional<BookPath> bookPath = ParseBookPath(path);
    return bookPath ? ChapterNumber(*bookPath) : std::nullopt;
}

}  // namespace moying::demo
