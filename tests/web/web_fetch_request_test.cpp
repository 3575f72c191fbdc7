// What a fetch puts on the wire, as a raw loopback server receives it.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "captured_request.h"
#include "gbk.h"
#include "raw_server.h"
#include "web/web_fetch.h"

namespace moying {
namespace {

using test::CapturedRequest;
using test::RawConnection;
using test::RawServer;
using test::Response;

// These are the default lines WebFetch adds, byte for byte as the server reads them; the tests
// compare whole lines, so any change to a default's spelling, spacing or value must be made here
// as well.
const std::string kUserAgent =
    "User-Agent: Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; WOW64; Trident/5.0)";
const std::string kAccept = "Accept: text/html, application/xhtml+xml, */*";
const std::string kAcceptEncoding = "Accept-Encoding: gbk, GB2312";
const std::string kAcceptLanguage = "Accept-Language: zh-cn";
const std::string kFormContentType = "Content-Type: application/x-www-form-urlencoded";
const std::string kCacheControl = "Cache-Control: no-cache";

// Answers every request with "page" (headers only for HEAD).
RawServer PageServer() {
    // Every connection is answered the same way, so each test can read its own request from
    // LastRequest without caring what it asked for.
    return RawServer([](RawConnection& connection) {
        const std::string request = connection.ReadRequest();
        const std::string response = Response("HTTP/1.1 200 OK", {}, "page");
        // For HEAD only the header block is sent, cut just after the blank line (find + 4 keeps
        // all of "\r\n\r\n"), so the reply holds no body the client would not expect.
        connection.Send(request.starts_with("HEAD ")
                            ? response.substr(0, response.find("\r\n\r\n") + 4)
                            : response);
    });
}

// With only an address given, the query passes through untouched and the Host line comes first,
// carrying the loopback port.
TEST(WebFetchRequestTest, AddressAloneSendsGetWithTheDefaultLines) {
    RawServer server = PageServer();
    EXPECT_EQ(WebFetch(server.Url("/book/1.html?id=7&p=2")), "page");
    const CapturedRequest request(server.LastRequest());
    EXPECT_EQ(request.requestLine, "GET /book/1.html?id=7&p=2 HTTP/1.1");
    // Unlike the OwnLines checks below, headerLines is compared here with the Host line included,
    // so the full order of the default lines is pinned.
    EXPECT_EQ(
        request.headerLines,
        (std::vector<std::string>{"Host: 127.0.0.1:" + std::to_string(server.Port()), kUserAgent,
                                  kAccept, kAcceptEncoding, kAcceptLanguage, kCacheControl}));
    EXPECT_EQ(request.body, "");
}

// Maps the numeric method argument of WebFetch to the verb expected on the request line.
struct VerbCase {
    int method;
    const char* verb;
};

class WebFetchVerbTest : public testing::TestWithParam<VerbCase> {};

TEST_P(WebFetchVerbTest, SendsTheVerbOfTheTable) {
    RawServer server = PageServer();
    Text status;
    // Every argument is positional; only the method and the status output (the sixteenth argument)
    // are set, and the rest keep their empty or null values.
    const Text page = WebFetch(server.Url("/v"), GetParam().method, {}, nullptr, nullptr, {},
                               nullptr, false, {}, {}, {}, {}, {}, 0, nullptr, &status);
    const CapturedRequest request(server.LastRequest());
    EXPECT_EQ(request.requestLine, std::string(GetParam().verb) + " /v HTTP/1.1");
    std::vector<std::string> expected = {kUserAgent, kAccept, kAcceptEncoding, kAcceptLanguage,
                                         kCacheControl};
    // Only method 1 (POST) adds the form Content-Type line, which comes just before Cache-Control;
    // end() - 1 inserts it ahead of the last expected line.
    if (GetParam().method == 1) {
        expected.insert(expected.end() - 1, kFormContentType);
    }
    EXPECT_EQ(request.OwnLines(), expected);
    EXPECT_EQ(status, "200 OK");
    // HEAD returns empty text even though the headers arrive, while every other verb returns the
    // body "page".
    EXPECT_EQ(page, GetParam().method == 2 ? "" : "page");
}

// Methods 0 to 7 each choose their own verb; 8 and -1 lie outside that range and both fall back to
// GET.
INSTANTIATE_TEST_SUITE_P(Methods, WebFetchVerbTest,
                         testing::Values(VerbCase{0, "GET"}, VerbCase{1, "POST"},
                                         VerbCase{2, "HEAD"}, VerbCase{3, "PUT"},
                                         VerbCase{4, "OPTIONS"}, VerbCase{5, "DELETE"},
                                         VerbCase{6, "TRACE"}, VerbCase{7, "CONNECT"},
                                         VerbCase{8, "GET"}, VerbCase{-1, "GET"}));

// A contentLength of nullopt means no Content-Length line may be sent at all; formContentType says
// whether the form Content-Type line is expected.
struct BodyCase {
    int method;
    Text body;
    std::string sentBody;
    std::optional<std::string> contentLength;
    bool formContentType;
};

class WebFetchBodyTest : public testing::TestWithParam<BodyCase> {};

TEST_P(WebFetchBodyTest, SendsTheBodyBytesUnchanged) {
    RawServer server = PageServer();
    WebFetch(server.Url("/b"), GetParam().method, GetParam().body);
    const CapturedRequest request(server.LastRequest());
    EXPECT_EQ(request.body, GetParam().sentBody);
    // When no length is expected, value_or("") searches for a bare "Content-Length: " prefix, so
    // the check still proves that no such line is present.
    EXPECT_EQ(request.Has("Content-Length: " + GetParam().contentLength.value_or("")),
              GetParam().contentLength.has_value());
    EXPECT_EQ(request.Has(kFormContentType), GetParam().formContentType);
    // No body size, however large, may bring an Expect: 100-continue line.
    EXPECT_FALSE(request.Has("Expect: 100-continue"));
}

// The GBK body counts 10 bytes: "k=" is 2, the two Chinese characters take 2 bytes each (4), and
// "&x=1" is 4. A POST with no body still sends Content-Length: 0 and the form type, a GET or PUT
// sends a given body without the form type, and HEAD drops its body along with the length line.
INSTANTIATE_TEST_SUITE_P(
    Bodies, WebFetchBodyTest,
    testing::Values(BodyCase{1, test::Gbk("k=中文&x=1"), test::Gbk("k=中文&x=1"), "10", true},
                    BodyCase{1, {}, "", "0", true}, BodyCase{0, "q=1", "q=1", "3", false},
                    BodyCase{3, "abc", "abc", "3", false},
                    // Large enough that libcurl would otherwise wait for "100 Continue".
                    BodyCase{1, std::string(1100000, 'z'), std::string(1100000, 'z'), "1100000",
                             true},
                    BodyCase{2, "ignored", "", std::nullopt, false}));

// The name becomes the test's name suffix, so it must be a valid identifier and unique in the
// table.
struct HeaderCase {
    const char* name;
    int method;
    const char* extraHeaders;
    std::optional<Text> requestCookies;
    std::vector<std::string> sentLines;
};

class WebFetchHeaderTest : public testing::TestWithParam<HeaderCase> {};

// The sent lines keep this order: the caller's own lines first, then the missing defaults, then a
// Cookie line built from the request cookies, last of all.
TEST_P(WebFetchHeaderTest, AddsEachDefaultLineOnlyWhenItsKeyIsAbsent) {
    RawServer server = PageServer();
    std::optional<Text> cookies = GetParam().requestCookies;
    // Request cookies go in by pointer only when the case has them; nullptr means there are no
    // request cookies.
    WebFetch(server.Url("/h"), GetParam().method, {}, cookies ? &*cookies : nullptr, nullptr,
             GetParam().extraHeaders);
    EXPECT_EQ(CapturedRequest(server.LastRequest()).OwnLines(), GetParam().sentLines);
}

// A default is skipped when "Key: " with its blank appears anywhere in the caller's lines, even
// inside another line's value, and in any case for User-Agent and Cookie. Content-Type is matched
// exactly as written, so "content-type" still gets the form line. Empty request cookies send no
// Cookie line, and an own line with an empty value is sent as it stands.
INSTANTIATE_TEST_SUITE_P(
    Cases, WebFetchHeaderTest,
    testing::Values(
        HeaderCase{"UserAgentInSmallLetters",
                   0,
                   "user-agent: mine",
                   std::nullopt,
                   {"user-agent: mine", kAccept, kAcceptEncoding, kAcceptLanguage, kCacheControl}},
        HeaderCase{"KeyWithoutBlankDoesNotCount",
                   0,
                   "User-Agent:mine",
                   std::nullopt,
                   {"User-Agent:mine", kUserAgent, kAccept, kAcceptEncoding, kAcceptLanguage,
                    kCacheControl}},
        HeaderCase{
            "KeyFoundInsideAnotherLine",
            0,
            "X-Note: Accept-Language: none",
            std::nullopt,
            {"X-Note: Accept-Language: none", kUserAgent, kAccept, kAcceptEncoding, kCacheControl}},
        HeaderCase{"ContentTypeSearchIsExact",
                   1,
                   "content-type: text/plain",
                   std::nullopt,
                   {"content-type: text/plain", kUserAgent, kAccept, kAcceptEncoding,
                    kAcceptLanguage, kFormContentType, kCacheControl}},
        HeaderCase{"OwnContentType",
                   1,
                   "Content-Type: text/plain",
                   std::nullopt,
                   {"Content-Type: text/plain", kUserAgent, kAccept, kAcceptEncoding,
                    kAcceptLanguage, kCacheControl}},
        HeaderCase{"CookieFromRequestCookies",
                   0,
                   "X-A: 1\r\nX-B: 2",
                   Text("a=1; b=2"),
                   {"X-A: 1", "X-B: 2", kUserAgent, kAccept, kAcceptEncoding, kAcceptLanguage,
                    kCacheControl, "Cookie: a=1; b=2"}},
        HeaderCase{
            "OwnCookieLineWins",
            0,
            "cookie: x=9",
            Text("a=1"),
            {"cookie: x=9", kUserAgent, kAccept, kAcceptEncoding, kAcceptLanguage, kCacheControl}},
        HeaderCase{"EmptyRequestCookiesSendNoLine",
                   0,
                   "",
                   Text(),
                   {kUserAgent, kAccept, kAcceptEncoding, kAcceptLanguage, kCacheControl}},
        HeaderCase{
            "OwnLineWithEmptyValueIsSent",
            0,
            "X-Empty:",
            std::nullopt,
            {"X-Empty:", kUserAgent, kAccept, kAcceptEncoding, kAcceptLanguage, kCacheControl}}),
    [](const testing::TestParamInfo<HeaderCase>& caseInfo) { return caseInfo.param.name; });

struct PathCase {
    const char* name;
    // The address is appended to the server's base URL, so an empty string asks for the bare host.
    std::string address;  // after "http://127.0.0.1:<port>"
    std::string target;
};

class WebFetchPathTest : public testing::TestWithParam<PathCase> {};

TEST_P(WebFetchPathTest, SendsTheRequestTarget) {
    RawServer server = PageServer();
    EXPECT_EQ(WebFetch(server.Url(GetParam().address)), "page");
    EXPECT_EQ(CapturedRequest(server.LastRequest()).requestLine,
              "GET " + GetParam().target + " HTTP/1.1");
}

// An empty path becomes "/" and drops its query, and a fragment is never sent. Existing escapes
// such as %41 are left alone, while GBK bytes, the space and the tab are each escaped byte by
// byte.
INSTANTIATE_TEST_SUITE_P(
    Addresses, WebFetchPathTest,
    testing::Values(PathCase{"NoPath", "", "/"},
                    // An empty path asks for "/" and drops the query.
                    PathCase{"QueryWithoutPath", "?q=1", "/"},
                    PathCase{"PathAndQuery", "/a/b.php?x=1&y=%41", "/a/b.php?x=1&y=%41"},
                    PathCase{"FragmentStaysHome", "/a.html#top", "/a.html"},
                    // A GBK keyword goes out as its GBK bytes; spaces and controls are escaped too.
                    PathCase{"GbkKeyword", test::Gbk("/搜索.php?key=中 文\t"),
                             "/%CB%D1%CB%F7.php?key=%D6%D0%20%CE%C4%09"}),
    [](const testing::TestParamInfo<PathCase>& caseInfo) { return caseInfo.param.name; });

class WebFetchBadAddressTest : public testing::TestWithParam<std::string> {};

// A bad address fails before any transfer starts: the result is empty, the status carries code 701
// and the headers output keeps its old value.
TEST_P(WebFetchBadAddressTest, FailsWith701AndWritesNothingElse) {
    Text headers = "untouched";
    Text status;
    EXPECT_EQ(WebFetch(GetParam(), 0, {}, nullptr, nullptr, {}, &headers, false, {}, {}, {}, {}, {},
                       0, nullptr, &status),
              "");
    EXPECT_EQ(status, test::Gbk("701 解析URL地址失败!"));
    EXPECT_EQ(headers, "untouched");
}

// The cases are: empty, no scheme, schemes other than http(s), no host, a port above 65535 and an
// unclosed IPv6 bracket.
INSTANTIATE_TEST_SUITE_P(Addresses, WebFetchBadAddressTest,
                         testing::Values("", "127.0.0.1/no-scheme", "ftp://127.0.0.1/",
                                         "file:///etc/passwd", "mailto:someone@example.com",
                                         "http://", "http:///path", "http://127.0.0.1:99999/",
                                         "http://[::1/"));

// Each line is rejected for its own reason: no colon, an empty name, a bare "\n" inside the text,
// and a blank inside the name.
TEST(WebFetchRequestTest, MalformedHeaderLinesFailWith710WithoutSending) {
    RawServer server = PageServer();
    for (const char* extraHeaders :
         {"NoColonHere", ": no name", "X-A: 1\nX-Injected: 2", "Bad Name: 1"}) {
        Text status;
        EXPECT_EQ(WebFetch(server.Url(), 0, {}, nullptr, nullptr, extraHeaders, nullptr, false, {},
                           {}, {}, {}, {}, 0, nullptr, &status),
                  "");
        EXPECT_EQ(status, test::Gbk("710 设置协议头失败!")) << extraHeaders;
    }
    // The check runs after the whole loop, so none of the four malformed calls may have sent
    // anything to the server.
    EXPECT_TRUE(server.Requests().empty());
}

// 2147484 seconds is 2,147,484,000 milliseconds, just above the 32-bit signed maximum of
// 2,147,483,647.
TEST(WebFetchRequestTest, TimeoutBeyondThirtyTwoBitsOfMillisecondsFailsWith705) {
    Text status;
    EXPECT_EQ(WebFetch("http://127.0.0.1:1/", 0, {}, nullptr, nullptr, {}, nullptr, false, {}, {},
                       {}, {}, {}, 2147484, nullptr, &status),
              "");
    // The status is 705 rather than a connection error, so the timeout is checked before port 1 is
    // contacted.
    EXPECT_EQ(status, test::Gbk("705 设置超时时间失败!"));
}

}  // namespace
}  // namespace moying
