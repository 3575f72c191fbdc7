// The demo site on loopback, fetched with the program's WebFetch and cut the way the program
// cuts pages: the search page, the title suggestions, the chapter index and the chapters, up to
// the whole packed book.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

#include "demo/book_catalog.h"
#include "demo/demo_server.h"
#include "gbk.h"
#include "program_parsing.h"
#include "text/url_encode.h"
#include "web/resolve_address.h"
#include "web/web_fetch.h"

namespace moying::demo_test {
namespace {

using demo::DemoBook;
using demo::FindDemoBook;
using test::Gbk;
using test::Utf8;

// Targets of the search page and the suggestion service. The keyword is appended as is, so callers
// pass it already in the form to send.
constexpr const char* kSearch = "/modules/article/search.php?searchkey=";
constexpr const char* kSuggest = "/ajax/Search/AutoComplete?query=";

// Status stays 0 when the connect failed, nothing arrived or no header end was found.
struct Reply {
    int status = 0;
    std::string headers;
    std::string body;
};

// One demo server is shared by every test in the suite. SetUpTestSuite starts it before the first
// test and TearDownTestSuite destroys it after the last; every helper reaches it through the
// static server_.
class DemoSite : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server_ = std::make_unique<demo::DemoServer>(); }
    static void TearDownTestSuite() { server_.reset(); }

    static std::string Base() { return server_->Base(); }

    // WebFetch of the site's address plus path: the page text, the status and the headers.
    static Text Fetch(const std::string& path, Text* status = nullptr, Text* headers = nullptr,
                      Bytes* bytes = nullptr) {
        // Passes the optional status, headers and bytes pointers through to WebFetch; every other
        // argument is fixed.
        return WebFetch(Base() + path, 0, {}, nullptr, nullptr, {}, headers, false, {}, {}, {}, {},
                        {}, 0, nullptr, status, bytes);
    }

    // One request sent as written, target bytes and Host line included.
    static Reply RawGet(const std::string& target, const std::string& host) {
        // Bypasses WebFetch so the target's bytes and the Host value reach the server exactly as
        // given, raw GBK bytes and half-escaped keywords included. A failed connect returns the
        // empty Reply.
        Reply reply;
        const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(server_->Port()));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            close(socket);
            return reply;
        }
        const std::string request =
            "GET " + target + " HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n";
        ssize_t sent = send(socket, request.data(), request.size(), MSG_NOSIGNAL);
        // The whole request must go out in a single send.
        EXPECT_EQ(sent, static_cast<ssize_t>(request.size()));
        std::string response;
        char buffer[4096];
        ssize_t got = 0;
        while ((got = recv(socket, buffer, sizeof buffer, 0)) > 0) {
            response.append(buffer, static_cast<size_t>(got));
        }
        close(socket);
        const size_t end = response.find("\r\n\r\n");
        // A reply shorter than 12 bytes cannot hold the three-digit status.
        if (end == std::string::npos || response.size() < 12) {
            return reply;
        }
        // Bytes 9 to 11 of "HTTP/1.1 200 OK" are "200".
        reply.status = std::stoi(response.substr(9, 3));
        reply.headers = response.substr(0, end);
        reply.body = response.substr(end + 4);
        return reply;
    }

    // The host and port that result rows must name when requests come in addressed to this server.
    static std::string Localhost() { return "127.0.0.1:" + std::to_string(server_->Port()); }

    static std::unique_ptr<demo::DemoServer> server_;
};

// The static member needs this out-of-class definition; it stays empty outside the suite's run.
std::unique_ptr<demo::DemoServer> DemoSite::server_;

// The result row the search page must give for book, its addresses on host.
ResultCells ExpectedRow(const DemoBook& book, const std::string& host) {
    const std::string index = "http://" + host + "/book/" + std::to_string(book.id) + "/";
    return {Gbk(book.title),
            index,
            Gbk(book.author),
            Gbk(book.chapters.back().name),
            index + std::to_string(book.chapters.size()) + ".html",
            book.updated,
            demo::WordCount(book),
            Gbk(book.status)};
}

std::vector<ResultCells> ExpectedRows(std::initializer_list<int> ids, const std::string& host) {
    // Rows come in the order the ids are given, which is the order the page must list them. Each
    // id must exist, since the lookup is dereferenced.
    std::vector<ResultCells> rows;
    for (const int id : ids) {
        rows.push_back(ExpectedRow(*FindDemoBook(id), host));
    }
    return rows;
}

// Where two byte strings first differ, for a readable failure.
std::string FirstDifference(const std::string& a, const std::string& b) {
    // mismatch gives the first differing position, or the shorter length when one string is a
    // prefix of the other. The window starts 40 bytes before that point and spans 80. A difference
    // at byte 100 shows bytes 60 to 139 of both, converted to UTF-8 for the message.
    const auto [ia, ib] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    const size_t at = static_cast<size_t>(ia - a.begin());
    const size_t from = at < 40 ? 0 : at - 40;
    return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size()) +
           ", first difference at byte " + std::to_string(at) + ":\n  " + Utf8(a.substr(from, 80)) +
           "\n  " + Utf8(b.substr(from, 80));
}

TEST_F(DemoSite, SearchForATitleListsItsBookWithEveryColumn) {
    const Text page = Fetch(kSearch + Gbk("山中听雨"));
    // ResultRowsOf is the program's own cutting, so the page is checked against what the program
    // will read from it.
    EXPECT_EQ(ResultRowsOf(page), ExpectedRows({1}, Localhost()));
    // A realistic page: a header row that is no result row, markup around the table.
    EXPECT_NE(page.find(Gbk("<th>文章名称</th>")), std::string::npos);
    EXPECT_NE(page.find("charset=gbk"), std::string::npos);
    // The page must end in </html> and CR LF, which are its last nine bytes.
    EXPECT_EQ(page.rfind("</html>\r\n"), page.size() - 9);
}

TEST_F(DemoSite, TheBookWithCharactersGbkLacksIsFoundByTitleAuthorAndKey) {
    // The full title, part of it, the author and the key must each give the same single row for
    // book 5.
    for (const std::string& keyword :
         {Gbk("异乡来信"), Gbk("来信"), Gbk("周小满"), std::string("yixiang")}) {
        EXPECT_EQ(ResultRowsOf(Fetch(kSearch + keyword)), ExpectedRows({5}, Localhost()))
            << Utf8(keyword);
    }
}

TEST_F(DemoSite, SearchForAnAuthorListsEachOfTheirBooks) {
    // An author search lists each of that author's books in id order, 1 and 4 for the first
    // author.
    EXPECT_EQ(ResultRowsOf(Fetch(kSearch + Gbk("林晚舟"))), ExpectedRows({1, 4}, Localhost()));
    EXPECT_EQ(ResultRowsOf(Fetch(kSearch + Gbk("青石客"))), ExpectedRows({3}, Localhost()));
    EXPECT_EQ(ResultRowsOf(Fetch(kSearch + Gbk("苏明远"))), ExpectedRows({2}, Localhost()));
}

TEST_F(DemoSite, SearchForAPinyinPrefixListsTheBooksItStarts) {
    // Pinyin matching ignores case and takes prefixes: "shan" starts books 1 and 4, "ShanZhong"
    // only book 1.
    EXPECT_EQ(ResultRowsOf(Fetch(std::string(kSearch) + "shan")),
              ExpectedRows({1, 4}, Localhost()));
    EXPECT_EQ(ResultRowsOf(Fetch(std::string(kSearch) + "ShanZhong")),
              ExpectedRows({1}, Localhost()));
    EXPECT_EQ(ResultRowsOf(Fetch(std::string(kSearch) + "wangu")), ExpectedRows({3}, Localhost()));
    EXPECT_EQ(ResultRowsOf(Fetch(std::string(kSearch) + "xingheluren")),
              ExpectedRows({2}, Localhost()));
}

TEST_F(DemoSite, SearchTakesTheGbkKeywordRawOrPercentEncoded) {
    const std::string keyword = Gbk("万古");  // CD F2 B9 C5
    const std::string host = Localhost();
    // The same keyword arrives raw, with upper-case escapes, with lower-case escapes and mixed,
    // and each form must find book 3. The trailing &x=1 shows that further parameters are ignored.
    const Reply raw = RawGet(kSearch + keyword, host);
    EXPECT_EQ(raw.status, 200);
    EXPECT_EQ(ResultRowsOf(raw.body), ExpectedRows({3}, host));
    const Reply upper = RawGet(std::string(kSearch) + "%CD%F2%B9%C5", host);
    EXPECT_EQ(ResultRowsOf(upper.body), ExpectedRows({3}, host));
    const Reply lower = RawGet(std::string(kSearch) + "%cd%f2%b9%c5&x=1", host);
    EXPECT_EQ(ResultRowsOf(lower.body), ExpectedRows({3}, host));
    // Raw bytes mixed with escapes.
    const Reply mixed = RawGet(std::string(kSearch) + "\xCD\xF2%B9%C5", host);
    EXPECT_EQ(ResultRowsOf(mixed.body), ExpectedRows({3}, host));
    // The keyword is shown on the page as it came.
    EXPECT_NE(raw.body.find(Gbk("搜索“万古”的结果")), std::string::npos);
}

TEST_F(DemoSite, SearchWithoutAMatchGivesAPageWithoutRows) {
    // None of these find a row: an unknown title, letters that start no key, the empty keyword,
    // and a title with a trailing space, which shows the keyword is not trimmed. A lone escaped
    // byte finds none either. Each still gets a 200 page with its table and closing tag.
    for (const std::string& keyword : {Gbk("不存在的书"), std::string("zzz"), std::string(),
                                       Gbk("山中听雨 "), std::string("%C9")}) {
        Text status;
        const Text page = Fetch(kSearch + keyword, &status);
        EXPECT_EQ(status, "200 OK") << Utf8(keyword);
        EXPECT_TRUE(ResultRowsOf(page).empty()) << Utf8(keyword);
        EXPECT_NE(page.find("<table"), std::string::npos) << Utf8(keyword);
        EXPECT_NE(page.find("</html>"), std::string::npos) << Utf8(keyword);
    }
}

TEST_F(DemoSite, IndexAddressesFollowTheHostHeader) {
    // Addresses in the rows take the Host header verbatim, port included.
    const Reply reply = RawGet(std::string(kSearch) + "shanzhong", "novels.example:8080");
    EXPECT_EQ(ResultRowsOf(reply.body), ExpectedRows({1}, "novels.example:8080"));
    // A Host header that is no host gives the server's own address.
    const Reply odd = RawGet(std::string(kSearch) + "shanzhong", "<b>");
    EXPECT_EQ(ResultRowsOf(odd.body), ExpectedRows({1}, Localhost()));
}

TEST_F(DemoSite, SuggestionsOfferTheMatchingTitles) {
    // Converts a UTF-8 keyword to GBK and escapes it for the query, then returns the offered
    // titles in UTF-8 for comparison.
    auto titles = [](const std::string& keywordUtf8) {
        Text headers;
        const Text reply =
            Fetch(kSuggest + UrlEncode(Gbk(keywordUtf8), false, true), nullptr, &headers);
        // The reply must be JSON by its Content-Type and pure ASCII.
        EXPECT_NE(headers.find("Content-Type: application/json"), std::string::npos);
        // Every character beyond ASCII is a \u escape.
        EXPECT_TRUE(std::all_of(reply.begin(), reply.end(), [](char c) {
            return static_cast<unsigned char>(c) < 0x80;
        })) << reply;
        std::vector<std::string> found;
        for (const Text& title : SuggestionTitlesOf(reply)) {
            found.push_back(Utf8(title));
        }
        return found;
    };
    using Titles = std::vector<std::string>;
    // A keyword matches titles, authors and pinyin alike: the author's name and "shan" both give
    // that author's two titles. "WANGU" shows that case is ignored, and an empty keyword gives
    // nothing.
    EXPECT_EQ(titles("山"), (Titles{"山中听雨", "山居小札"}));
    EXPECT_EQ(titles("听雨"), Titles{"山中听雨"});
    EXPECT_EQ(titles("林晚舟"), (Titles{"山中听雨", "山居小札"}));
    EXPECT_EQ(titles("shan"), (Titles{"山中听雨", "山居小札"}));
    EXPECT_EQ(titles("WANGU"), Titles{"万古长明"});
    EXPECT_EQ(titles("星河"), Titles{"星河旅人"});
    EXPECT_TRUE(titles("").empty());
    EXPECT_TRUE(titles("没有这本").empty());
}

TEST_F(DemoSite, SuggestionsNameTheAuthorsToo) {
    const Text reply = Fetch(kSuggest + UrlEncode("shan", false, true));
    // The exact reply echoes the query and holds three entries, each with a category and a value.
    // titles("shan") above yields two titles from it, and the middle entry's category differs from
    // the other two.
    EXPECT_EQ(
        reply,
        "{\"query\": \"shan\", \"suggestions\": ["
        "{\"data\": {\"category\": \"\\u4e66\\u540d\"}, \"value\": "
        "\"\\u5c71\\u4e2d\\u542c\\u96e8\"}, "
        "{\"data\": {\"category\": \"\\u4f5c\\u8005\"}, \"value\": \"\\u6797\\u665a\\u821f\"}, "
        "{\"data\": {\"category\": \"\\u4e66\\u540d\"}, \"value\": "
        "\"\\u5c71\\u5c45\\u5c0f\\u672d\"}]}");
    // No match keeps the same shape with an empty array.
    EXPECT_EQ(Fetch(kSuggest + UrlEncode("zzz", false, true)),
              "{\"query\": \"zzz\", \"suggestions\": []}");
}

// Packs book id as the reader does: search for its title, take the index address from the
// result row, list its chapters, fetch each one at its address resolved against the index and
// join the blocks.
std::string PackFromSite(const std::string& base, int id) {
    const DemoBook& book = *FindDemoBook(id);
    const std::vector<ResultCells> rows = ResultRowsOf(WebFetch(base + kSearch + Gbk(book.title)));
    EXPECT_EQ(rows.size(), 1u);
    // With no row, the empty result makes the caller's comparison fail rather than indexing past
    // the end.
    if (rows.empty()) {
        return {};
    }
    // The second cell of the row is the index address, where the chapters are listed.
    const Text index = rows[0][1];
    const std::vector<Link> links = ChapterLinksOf(WebFetch(index));
    EXPECT_EQ(links.size(), book.chapters.size());
    std::string packed;
    for (size_t i = 0; i < links.size(); ++i) {
        // Links are relative, "1.html" to "N.html" in order, and are resolved against the index
        // address.
        EXPECT_EQ(links[i].address, std::to_string(i + 1) + ".html");
        EXPECT_EQ(links[i].name, Gbk(book.chapters[i].name));
        const Text text = ChapterTextOf(WebFetch(ResolveAddress(index, links[i].address)));
        EXPECT_FALSE(text.empty()) << i + 1;
        // Each block is the chapter name, a blank line, the text and a blank line, with CR LF
        // throughout.
        packed += links[i].name + "\r\n\r\n" + text + "\r\n\r\n";
    }
    return packed;
}

TEST_F(DemoSite, TheSmallGbkBookPacksToTheExpectedBytes) {
    const std::string packed = PackFromSite(Base(), 1);
    const std::string expected = demo::ExpectedPackedBook(1);
    EXPECT_TRUE(packed == expected) << FirstDifference(packed, expected);
}

TEST_F(DemoSite, TheUtf8BookPacksToTheExpectedBytes) {
    // Asserting the charset first keeps this test about the UTF-8 path.
    ASSERT_EQ(FindDemoBook(2)->charset, demo::PageCharset::kUtf8);
    const std::string packed = PackFromSite(Base(), 2);
    const std::string expected = demo::ExpectedPackedBook(2);
    EXPECT_TRUE(packed == expected) << FirstDifference(packed, expected);
}

TEST_F(DemoSite, TheShortestBookPacksToTheExpectedBytes) {
    const std::string packed = PackFromSite(Base(), 4);
    const std::string expected = demo::ExpectedPackedBook(4);
    EXPECT_TRUE(packed == expected) << FirstDifference(packed, expected);
}

TEST_F(DemoSite, TheUtf8BookDeclaresItsCharsetEarly) {
    // Checks the undecoded bytes. The meta tag must fall within the first 1024, and the title must
    // appear as the UTF-8 bytes of the source literal. The header must also name utf-8.
    for (const std::string path : {"/book/2/", "/book/2/1.html"}) {
        Bytes bytes;
        Text headers;
        Fetch(path, nullptr, &headers, &bytes);
        const std::string raw(bytes.begin(), bytes.end());
        EXPECT_LT(raw.find("<meta charset=\"utf-8\">"), 1024u) << path;
        EXPECT_NE(raw.find("星河旅人"), std::string::npos) << path;
        EXPECT_NE(headers.find("charset=utf-8"), std::string::npos) << path;
    }
}

TEST_F(DemoSite, TheLongBookListsEveryChapter) {
    const DemoBook& book = *FindDemoBook(3);
    // ASSERT stops at the first wrong link instead of reporting thousands.
    ASSERT_GE(book.chapters.size(), 3000u);
    const Text index = Base() + "/book/3/";
    const std::vector<Link> links = ChapterLinksOf(WebFetch(index));
    ASSERT_EQ(links.size(), book.chapters.size());
    for (size_t i = 0; i < links.size(); ++i) {
        ASSERT_EQ(links[i].address, std::to_string(i + 1) + ".html");
        ASSERT_EQ(links[i].name, Gbk(book.chapters[i].name)) << i + 1;
    }
    // A sample of its chapters gives the blocks of the packed book.
    const std::string expected = demo::ExpectedPackedBook(3);
    std::string sample;
    std::string expectedSample;
    // Walks the expected packed book block by block, building each block from the catalog and
    // asserting it sits at the running offset. Only every 199th chapter, counting from the first,
    // and the last chapter are fetched; with 3000 chapters that is 17 requests.
    size_t offset = 0;
    for (size_t i = 0; i < links.size(); ++i) {
        const std::string block = Gbk(book.chapters[i].name + "\r\n\r\n" +
                                      demo::CleanedContent(book.chapters[i]) + "\r\n\r\n");
        ASSERT_EQ(expected.compare(offset, block.size(), block), 0) << i + 1;
        offset += block.size();
        if (i % 199 == 0 || i + 1 == links.size()) {
            const Text text = ChapterTextOf(WebFetch(ResolveAddress(index, links[i].address)));
            sample += links[i].name + "\r\n\r\n" + text + "\r\n\r\n";
            expectedSample += block;
        }
    }
    // The blocks together must cover the expected book exactly, with nothing left over.
    EXPECT_EQ(offset, expected.size());
    EXPECT_TRUE(sample == expectedSample) << FirstDifference(sample, expectedSample);
}

TEST_F(DemoSite, TheIndexListsTheLatestChaptersBeforeTheChapterList) {
    const Text page = Fetch("/book/1/");
    // Everything before this marker is the latest-chapters section. It must hold the last chapter,
    // 20, and chapter 12.
    const size_t start = page.find(Gbk("正文"));
    ASSERT_NE(start, std::string::npos);
    const std::string before = page.substr(0, start);
    EXPECT_NE(before.find(Gbk("<dd><a href=\"20.html\">第二十章 听雨</a></dd>")),
              std::string::npos);
    EXPECT_NE(before.find(Gbk("<dd><a href=\"12.html\">")), std::string::npos);
    // Unlike the search page, the index ends in </html> with no line end after it.
    EXPECT_EQ(page.substr(page.size() - 7), "</html>");
    // Every line ends in CR LF.
    for (size_t at = page.find('\n'); at != std::string::npos; at = page.find('\n', at + 1)) {
        ASSERT_TRUE(at > 0 && page[at - 1] == '\r') << at;
    }
}

TEST_F(DemoSite, AChapterPageHasItsContentAmongOtherMarkup) {
    const Text page = Fetch("/book/1/3.html");
    const size_t content = page.find("<div id=\"content\">");
    ASSERT_NE(content, std::string::npos);
    EXPECT_NE(page.find(Gbk("<h1>第三章 茶园</h1>")), std::string::npos);
    // The next-chapter link sits before the content division.
    EXPECT_LT(page.find(Gbk("下一章")), content);
    const size_t end = page.find("</div>", content);
    ASSERT_NE(end, std::string::npos);
    const std::string inside = page.substr(content, end - content);
    EXPECT_NE(inside.find("<p>"), std::string::npos);
    EXPECT_NE(inside.find("</br>\r\n"), std::string::npos);
    EXPECT_NE(page.find("<div class=\"footer\">", end), std::string::npos);
    // The program's cut of chapter 3, index 2 in the catalog, must equal that chapter's cleaned
    // content in GBK.
    EXPECT_EQ(ChapterTextOf(page), Gbk(demo::CleanedContent(FindDemoBook(1)->chapters[2])));
}

TEST_F(DemoSite, UnknownPathsAreNotFound) {
    // Each of these must give 404: no book, book 0, a leading zero, chapter 0, chapter 21 one past
    // book 1's last, a non-number, the .htm ending, a chapter past book 3's list and a directory
    // with no page.
    for (const char* path : {"/nothing", "/book/", "/book/99/", "/book/0/", "/book/01/",
                             "/book/1/0.html", "/book/1/21.html", "/book/1/x.html", "/book/1/1.htm",
                             "/book/3/3211.html", "/modules/article/"}) {
        Text status;
        Fetch(path, &status);
        EXPECT_EQ(status, "404 Not Found") << path;
    }
    Text status;
    // A book's directory without its slash leads to the directory.
    EXPECT_EQ(Fetch("/book/1", &status), Fetch("/book/1/"));
    EXPECT_EQ(status, "200 OK");
    // The root page lists the books, with book 1's title among them.
    EXPECT_NE(Fetch("/", &status).find(Gbk("山中听雨")), std::string::npos);
    EXPECT_EQ(status, "200 OK");
}

}  // namespace
}  // namespace moying::demo_test
