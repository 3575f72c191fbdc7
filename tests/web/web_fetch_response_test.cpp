// What a fetch makes of the responses of real loopback servers, well-behaved or not.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "captured_request.h"
#include "gbk.h"
#include "http_server.h"
#include "raw_server.h"
#include "web/curl_transfer.h"
#include "web/web_fetch.h"

namespace moying {
namespace {

using test::CapturedRequest;
using test::HttpServer;
using test::RawConnection;
using test::RawServer;
using test::Response;

// Defaults leave every option off, so tests use designated initializers to set only the fields a
// case needs.
struct FetchArgs {
    int method = 0;
    bool noRedirects = false;
    int timeoutSeconds = 0;
    Text userName{};
    Text password{};
    Text proxy{};
    Text proxyUserName{};
    Text proxyPassword{};
};

struct Fetched {
    Text page;
    Text headers;
    // Starts as "unset" so a test can tell whether WebFetch wrote the location output at all.
    Text location = "unset";
    Text status;
    Text cookies;
    // Holds the raw body bytes, which, unlike the page text, are not cut at a zero byte.
    Bytes bytes;

    // Copies the raw bytes into a string so they compare directly with text, zero bytes included.
    std::string Body() const { return {bytes.begin(), bytes.end()}; }
};

Fetched Fetch(const std::string& url, const FetchArgs& args = {}) {
    Fetched fetched;
    // Request cookies are always null here, so no cookie merging takes place through this helper,
    // and no extra header lines are passed.
    fetched.page = WebFetch(url, args.method, {}, nullptr, &fetched.cookies, {}, &fetched.headers,
                            args.noRedirects, args.userName, args.password, args.proxy,
                            args.proxyUserName, args.proxyPassword, args.timeoutSeconds,
                            &fetched.location, &fetched.status, &fetched.bytes);
    return fetched;
}

// Reads the request, then sends response.
RawServer Answering(std::string response) {
    // The request is read before the reply goes out, whatever it contains, so the client has
    // finished sending when the reply arrives.
    return RawServer([response = std::move(response)](RawConnection& connection) {
        connection.ReadRequest();
        connection.Send(response);
    });
}

// A 404 is not a failure: the page, the raw bytes and the status line all come back as for a 200.
TEST(WebFetchResponseTest, NotFoundPageComesBackWithItsStatus) {
    const Text page = test::Gbk("<p>没有这本书</p>");
    HttpServer server([&page](httplib::Server& routes) {
        routes.Get("/missing", [&page](const httplib::Request&, httplib::Response& response) {
            response.status = 404;
            response.set_content(page, "text/html");
        });
    });
    const Fetched fetched = Fetch(server.Url("/missing"));
    EXPECT_EQ(fetched.page, page);
    EXPECT_EQ(fetched.status, "404 Not Found");
    EXPECT_EQ(fetched.Body(), page);
}

// HEAD still fills the headers and cookies outputs; the cookie output holds only "sid=42", with
// the Path attribute left out.
TEST(WebFetchResponseTest, HeadReturnsNoTextButFillsTheOutputs) {
    HttpServer server([](httplib::Server& routes) {
        routes.Get("/page", [](const httplib::Request&, httplib::Response& response) {
            response.set_header("Set-Cookie", "sid=42; Path=/");
            response.set_content("body", "text/html");
        });
    });
    const Fetched fetched = Fetch(server.Url("/page"), {.method = 2});
    EXPECT_EQ(fetched.page, "");
    EXPECT_EQ(fetched.status, "200 OK");
    EXPECT_TRUE(fetched.headers.starts_with("HTTP/1.1 200 OK\r\n")) << fetched.headers;
    EXPECT_TRUE(fetched.headers.ends_with("\r\n\r\n"));
    EXPECT_EQ(fetched.cookies, "sid=42");
    EXPECT_TRUE(fetched.bytes.empty());
}

// /from redirects to /to; /to-file, /to-ftp, /to-malformed and /loop redirect where their
// names say.
HttpServer RedirectServer() {
    return HttpServer([](httplib::Server& routes) {
        // Each redirect route answers 302 with its Location and the small body "moved", which the
        // tests below expect back whenever a redirect is not followed.
        auto redirect = [](std::string target) {
            return [target](const httplib::Request&, httplib::Response& response) {
                response.status = 302;
                response.set_header("Location", target);
                response.set_content("moved", "text/plain");
            };
        };
        routes.Get("/from", redirect("/to"));
        routes.Get("/to-file", redirect("file:///etc/passwd"));
        routes.Get("/to-ftp", redirect("ftp://127.0.0.1/"));
        routes.Get("/to-malformed", redirect("http://[::1"));
        routes.Get("/loop", redirect("/loop"));
        routes.Get("/to", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("arrived", "text/plain");
        });
    });
}

// When the redirect is followed, the location output is never written and stays "unset".
TEST(WebFetchRedirectTest, FollowsRedirectsByDefault) {
    HttpServer server = RedirectServer();
    const Fetched fetched = Fetch(server.Url("/from"));
    EXPECT_EQ(fetched.page, "arrived");
    EXPECT_EQ(fetched.status, "200 OK");
    EXPECT_EQ(fetched.location, "unset");
}

// With redirects off, the 302 itself comes back, and its Location is reported as the relative
// "/to" the server sent, not joined with the page address.
TEST(WebFetchRedirectTest, NoRedirectsReturnsTheRedirectAndItsTarget) {
    HttpServer server = RedirectServer();
    const Fetched fetched = Fetch(server.Url("/from"), {.noRedirects = true});
    EXPECT_EQ(fetched.page, "moved");
    EXPECT_EQ(fetched.status, "302 Found");
    EXPECT_EQ(fetched.location, "/to");
}

// Redirects to file: and ftp: are not followed; the 302 is returned with its location written, and
// nothing from the local file reaches the page.
TEST(WebFetchRedirectTest, NeverLeavesHttpAndHttps) {
    HttpServer server = RedirectServer();
    for (const char* path : {"/to-file", "/to-ftp"}) {
        const Fetched fetched = Fetch(server.Url(path));
        EXPECT_EQ(fetched.status, "302 Found") << path;
        EXPECT_EQ(fetched.page.find("root:"), Text::npos);
        EXPECT_NE(fetched.location, "unset");
    }
}

// A redirect loop stops and returns the last 302, whose Location still points at /loop.
TEST(WebFetchRedirectTest, EndsARedirectLoop) {
    HttpServer server = RedirectServer();
    const Fetched fetched = Fetch(server.Url("/loop"));
    EXPECT_EQ(fetched.status, "302 Found");
    EXPECT_EQ(fetched.location, "/loop");
}

// Each of these redirects cannot or will not be followed, so the result must equal a call made
// with redirects off, field by field.
TEST(WebFetchRedirectTest, ARedirectNotFollowedComesBackAsWithoutRedirects) {
    HttpServer server = RedirectServer();
    // The server closes the connection, so the body is not even read on the way.
    RawServer closing = Answering(Response(
        "HTTP/1.1 302 Found", {"Location: ftp://127.0.0.1/", "Connection: close"}, "moved"));
    for (const std::string& url :
         {server.Url("/to-ftp"), server.Url("/to-malformed"), server.Url("/loop"), closing.Url()}) {
        const Fetched followed = Fetch(url);
        const Fetched unfollowed = Fetch(url, {.noRedirects = true});
        EXPECT_EQ(followed.page, "moved") << url;
        EXPECT_EQ(followed.Body(), "moved") << url;
        EXPECT_EQ(followed.page, unfollowed.page) << url;
        EXPECT_EQ(followed.bytes, unfollowed.bytes) << url;
        EXPECT_EQ(followed.status, unfollowed.status) << url;
        EXPECT_EQ(followed.location, unfollowed.location) << url;
    }
}

// When a response holds two Location lines, the later one is reported.
TEST(WebFetchRedirectTest, ReportsTheLastOfTwoLocationLines) {
    RawServer server =
        Answering(Response("HTTP/1.1 302 Found", {"Location: /first", "Location: /second"}, ""));
    EXPECT_EQ(Fetch(server.Url(), {.noRedirects = true}).location, "/second");
}

struct CredentialCase {
    const char* userName;
    const char* password;
    const char* authorization;
};

class WebFetchCredentialTest : public testing::TestWithParam<CredentialCase> {};

// The server echoes the Authorization header as its body, and a missing header echoes as empty
// text.
TEST_P(WebFetchCredentialTest, SendsBasicCredentialsOnlyWhenBothAreGiven) {
    HttpServer server([](httplib::Server& routes) {
        routes.Get("/secret", [](const httplib::Request& request, httplib::Response& response) {
            response.set_content(request.get_header_value("Authorization"), "text/plain");
        });
    });
    EXPECT_EQ(Fetch(server.Url("/secret"),
                    {.userName = GetParam().userName, .password = GetParam().password})
                  .page,
              GetParam().authorization);
}

// Credentials are sent only when both the name and the password are non-empty.
INSTANTIATE_TEST_SUITE_P(Pairs, WebFetchCredentialTest,
                         testing::Values(CredentialCase{"user", "pass", "Basic dXNlcjpwYXNz"},
                                         CredentialCase{"user", "", ""},
                                         CredentialCase{"", "pass", ""}));

// The proxy gets the absolute address on its request line, and Host names the target rather than
// the proxy. Proxy-Authorization comes right after Host, ahead of the defaults.
TEST(WebFetchProxyTest, GoesThroughTheProxyWithItsCredentials) {
    RawServer proxy = Answering(Response("HTTP/1.1 200 OK", {}, "via proxy"));
    const Text proxyAddress = "127.0.0.1:" + std::to_string(proxy.Port());
    EXPECT_EQ(Fetch("http://book.example/page?x=1",
                    {.proxy = proxyAddress, .proxyUserName = "pu", .proxyPassword = "pp"})
                  .page,
              "via proxy");
    const CapturedRequest request(proxy.LastRequest());
    EXPECT_EQ(request.requestLine, "GET http://book.example/page?x=1 HTTP/1.1");
    EXPECT_EQ(request.headerLines,
              (std::vector<std::string>{
                  "Host: book.example", "Proxy-Authorization: Basic cHU6cHA=",
                  "User-Agent: Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; WOW64; "
                  "Trident/5.0)",
                  "Accept: text/html, application/xhtml+xml, */*", "Accept-Encoding: gbk, GB2312",
                  "Accept-Language: zh-cn", "Cache-Control: no-cache"}));
}

// All four proxy variables point at a closed port, so a fetch that obeyed any of them would fail
// instead of reaching the server directly.
TEST(WebFetchProxyTest, IgnoresProxiesNamedByTheEnvironment) {
    const std::string deadProxy = "http://127.0.0.1:" + std::to_string(test::ClosedPort());
    const std::vector<const char*> names = {"http_proxy", "HTTP_PROXY", "ALL_PROXY", "all_proxy"};
    for (const char* name : names) {
        setenv(name, deadProxy.c_str(), 1);
    }
    RawServer server = Answering(Response("HTTP/1.1 200 OK", {}, "direct"));
    const Fetched fetched = Fetch(server.Url());
    // The variables are removed straight after the fetch, before any check, so they cannot reach
    // later tests in the same process.
    for (const char* name : names) {
        unsetenv(name);
    }
    EXPECT_EQ(fetched.page, "direct");
}

// A call against a server that stalls must end with the right code, not hang.
constexpr auto kHangBound = std::chrono::seconds(20);

// The server keeps the connection open and never answers; with a one-second timeout the call ends
// with 712 and leaves the headers empty.
TEST(WebFetchFailureTest, ServerThatNeverAnswersTimesOutWith712) {
    RawServer server([](RawConnection& connection) {
        connection.ReadRequest();
        connection.Stall();
    });
    const auto start = std::chrono::steady_clock::now();
    const Fetched fetched = Fetch(server.Url(), {.timeoutSeconds = 1});
    EXPECT_LT(std::chrono::steady_clock::now() - start, kHangBound);
    EXPECT_EQ(fetched.page, "");
    EXPECT_EQ(fetched.status, test::Gbk("712 服务器未响应!"));
    EXPECT_EQ(fetched.headers, "");
}

// A refused connection counts as a send failure (711), not as a server that never answered.
TEST(WebFetchFailureTest, RefusedConnectionFailsWith711) {
    const Fetched fetched = Fetch("http://127.0.0.1:" + std::to_string(test::ClosedPort()) + "/");
    EXPECT_EQ(fetched.page, "");
    EXPECT_EQ(fetched.status, test::Gbk("711 发送请求失败!"));
}

// The replies are an empty one, one without a status line, and one cut off in the middle of its
// headers; each ends in 712, and the one-second timeout bounds any wait.
TEST(WebFetchFailureTest, NoUsableResponseFailsWith712) {
    const std::vector<std::string> replies = {"", "garbage\r\n\r\n", "HTTP/1.1 200 OK\r\nContent-"};
    for (const std::string& reply : replies) {
        RawServer server = Answering(reply);
        const Fetched fetched = Fetch(server.Url(), {.timeoutSeconds = 1});
        EXPECT_EQ(fetched.page, "");
        EXPECT_EQ(fetched.status, test::Gbk("712 服务器未响应!")) << reply;
    }
}

// A 200 response with the body "ok" whose header block, as sent, is blockBytes long and
// holds one filler line of lineBytes (line end included); further filler lines make up the
// rest.
std::string ResponseWithHeaders(size_t blockBytes, size_t lineBytes) {
    // The block starts with the status and Content-Length lines (36 bytes), and addLine(n) writes
    // exactly n bytes: "X-Fill: " (8) plus n - 10 fillers plus "\r\n" (2).
    std::string block = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n";
    auto addLine = [&block](size_t bytes) {
        block += "X-Fill: " + std::string(bytes - 10, 'h') + "\r\n";
    };
    addLine(lineBytes);
    const size_t filler = 50000;
    // The two subtracted bytes save room for the blank line. Worked example, 200000 with a
    // 1000-byte line: 1036 bytes used leaves 198962, and three 50000-byte lines bring it to 48962,
    // which the last line fills. Keeping more than 20 bytes in reserve means that last line is
    // never shorter than its 10 fixed bytes.
    while (blockBytes - block.size() - 2 > filler + 20) {
        addLine(filler);
    }
    addLine(blockBytes - block.size() - 2);
    return block + "\r\n" + "ok";
}

TEST(WebFetchFailureTest, HeaderLimitsHoldToTheByte) {
    struct LimitCase {
        const char* name;
        size_t blockBytes;
        size_t lineBytes;
        bool accepted;
    };
    // The block limit is inclusive (exactly kMaxHeaderBlockBytes passes, one byte more fails). The
    // line limit, counted with its line end, is exclusive: a line of kMaxHeaderLineBytes already
    // fails.
    const std::vector<LimitCase> cases = {
        {"block at its limit", kMaxHeaderBlockBytes, 1000, true},
        {"block one byte over", kMaxHeaderBlockBytes + 1, 1000, false},
        {"line just below its limit", 200000, kMaxHeaderLineBytes - 1, true},
        {"line at its limit", 200000, kMaxHeaderLineBytes, false},
    };
    for (const LimitCase& c : cases) {
        const std::string response = ResponseWithHeaders(c.blockBytes, c.lineBytes);
        // The assertion proves the builder produced exactly the intended size, since otherwise
        // each case would test the wrong boundary.
        ASSERT_EQ(response.find("\r\n\r\n") + 4, c.blockBytes) << c.name;
        RawServer server = Answering(response);
        const Fetched fetched = Fetch(server.Url());
        EXPECT_EQ(fetched.status, c.accepted ? "200 OK" : test::Gbk("712 服务器未响应!")) << c.name;
        EXPECT_EQ(fetched.page, c.accepted ? "ok" : "") << c.name;
    }
}

// A server whose certificate is not trusted is a send failure (711), and no content reaches the
// page.
TEST(WebFetchFailureTest, UntrustedCertificateFailsWith711) {
    const std::string fixtures = std::string(MOYING_FIXTURES_DIR) + "/web/";
    HttpServer server(
        [](httplib::Server& routes) {
            routes.Get("/", [](const httplib::Request&, httplib::Response& response) {
                response.set_content("secret", "text/plain");
            });
        },
        HttpServer::Tls{fixtures + "untrusted_cert.pem", fixtures + "untrusted_key.pem"});
    const Fetched fetched = Fetch(server.Url("/"), {.timeoutSeconds = 5});
    EXPECT_EQ(fetched.page, "");
    EXPECT_EQ(fetched.status, test::Gbk("711 发送请求失败!"));
}

class WebFetchBrokenBodyTest : public testing::TestWithParam<bool> {};

// false means the server sends part of a 1000-byte body and then ends; true means it stalls.
// Either way the part that arrived, the 200 status and the cookie are kept.
TEST_P(WebFetchBrokenBodyTest, KeepsWhatArrivedAndReportsTheStatus) {
    const bool stall = GetParam();
    const Text part = test::Gbk("第一章 萤火");
    RawServer server([&part, stall](RawConnection& connection) {
        connection.ReadRequest();
        connection.Send("HTTP/1.1 200 OK\r\nSet-Cookie: a=1\r\nContent-Length: 1000\r\n\r\n" +
                        part);
        if (stall) {
            connection.Stall();
        }
    });
    const auto start = std::chrono::steady_clock::now();
    const Fetched fetched = Fetch(server.Url(), {.timeoutSeconds = 1});
    EXPECT_LT(std::chrono::steady_clock::now() - start, kHangBound);
    EXPECT_EQ(fetched.page, part);
    EXPECT_EQ(fetched.Body(), part);
    EXPECT_EQ(fetched.status, "200 OK");
    EXPECT_EQ(fetched.cookies, "a=1");
}

INSTANTIATE_TEST_SUITE_P(BreakOrStall, WebFetchBrokenBodyTest, testing::Bool());

// The page text stops at the first zero byte, while the raw bytes keep all five.
TEST(WebFetchResponseTest, PageTextEndsAtAZeroByteWhileTheBytesKeepAll) {
    const std::string body("ab\0cd", 5);
    RawServer server = Answering(Response("HTTP/1.1 200 OK", {}, body));
    const Fetched fetched = Fetch(server.Url());
    EXPECT_EQ(fetched.page, "ab");
    EXPECT_EQ(fetched.Body(), body);
}

TEST(WebFetchResponseTest, ReportsTheRawHeaderBlockWithSetCookieInOneCase) {
    RawServer server = Answering(
        "HTTP/1.1 200 OK\r\nset-cookie: x=1; Path=/\r\nSET-COOKIE: y=2\n"
        "X-Note: a set-COOKIE b\r\nContent-Length: 2\r\n\r\nok");
    const Fetched fetched = Fetch(server.Url());
    // The header output is normalized: every line ends in "\r\n", and Set-Cookie is spelled in one
    // case wherever it appears, even inside another header's value.
    EXPECT_EQ(fetched.headers,
              "HTTP/1.1 200 OK\r\nSet-Cookie: x=1; Path=/\r\nSet-Cookie: y=2\r\n"
              "X-Note: a Set-Cookie b\r\nContent-Length: 2\r\n\r\n");
    EXPECT_EQ(fetched.cookies, "x=1; y=2; X-Note: a Set-Cookie b");
    EXPECT_EQ(fetched.page, "ok");
}

// A nullopt requestCookies passes a null pointer, and a nullopt mergeCookies leaves the merge
// setting at its default.
struct CookieCase {
    const char* name;
    std::optional<Text> requestCookies;
    std::optional<bool> mergeCookies;
    std::optional<Text> requestCookiesAfter;
    Text responseCookiesAfter;
};

class WebFetchCookieTest : public testing::TestWithParam<CookieCase> {};

TEST_P(WebFetchCookieTest, MergesOnlyWhenRequestCookiesArePassed) {
    RawServer server = Answering(
        Response("HTTP/1.1 200 OK", {"Set-Cookie: b=3; Path=/", "Set-Cookie: gone=deleted"}, "ok"));
    std::optional<Text> requestCookies = GetParam().requestCookies;
    Text responseCookies;
    WebFetch(server.Url(), 0, {}, requestCookies ? &*requestCookies : nullptr, &responseCookies, {},
             nullptr, false, {}, {}, {}, {}, {}, 0, nullptr, nullptr, nullptr,
             GetParam().mergeCookies);
    // With merging, b=3 replaces b=2 and comes first, "gone=deleted" removes gone, and a=1 is
    // kept; the response cookies output then holds the merged string too. With merging off, or
    // with no request cookies, the response cookies keep the raw values.
    EXPECT_EQ(requestCookies, GetParam().requestCookiesAfter);
    EXPECT_EQ(responseCookies, GetParam().responseCookiesAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WebFetchCookieTest,
    testing::Values(
        CookieCase{"Merged", Text("a=1; b=2; gone=x"), std::nullopt, Text("b=3; a=1"), "b=3; a=1"},
        CookieCase{"MergedIntoEmpty", Text(), true, Text("b=3"), "b=3"},
        CookieCase{"MergeOff", Text("a=1; b=2"), false, Text("a=1; b=2"), "b=3; gone=deleted"},
        CookieCase{"NotPassed", std::nullopt, true, std::nullopt, "b=3; gone=deleted"}),
    [](const testing::TestParamInfo<CookieCase>& caseInfo) { return caseInfo.param.name; });

// A utf-8 meta tag makes the page come back converted to GBK, while a charset named only in the
// Content-Type header leaves the UTF-8 bytes as they arrived.
TEST(WebFetchCharsetTest, DecodesAUtf8PageByItsMetaTagButNotByItsHeader) {
    const std::string chinese = "\u58a8\u8424";  // 墨萤 as UTF-8
    HttpServer server([&chinese](httplib::Server& routes) {
        routes.Get("/meta", [&chinese](const httplib::Request&, httplib::Response& response) {
            response.set_content("<meta charset=\"utf-8\">" + chinese, "text/html");
        });
        routes.Get("/header", [&chinese](const httplib::Request&, httplib::Response& response) {
            response.set_content(chinese, "text/html; charset=utf-8");
        });
    });
    EXPECT_EQ(Fetch(server.Url("/meta")).page, test::Gbk("<meta charset=\"utf-8\">墨萤"));
    EXPECT_EQ(Fetch(server.Url("/header")).page, chinese);
}

TEST(WebFetchConcurrencyTest, CallsOnSeveralThreadsStayApart) {
    HttpServer server([](httplib::Server& routes) {
        routes.Get(R"(/page/(\d+))",
                   [](const httplib::Request& request, httplib::Response& response) {
                       response.set_header("Set-Cookie", "n=" + request.matches[1].str());
                       response.set_content("page " + request.matches[1].str(), "text/plain");
                   });
    });
    constexpr int kThreads = 4;
    constexpr int kFetchesEach = 5;
    std::vector<int> good(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Each thread asks for its own numbers (t * 100 + i), so a page or cookie from another
        // thread's call shows up as a mismatch.
        threads.emplace_back([&server, &good, t] {
            for (int i = 0; i < kFetchesEach; ++i) {
                const std::string n = std::to_string(t * 100 + i);
                const Fetched fetched = Fetch(server.Url("/page/" + n));
                // Each thread writes only its own slot of good, so the counts need no lock and are
                // read only after every join.
                good[static_cast<size_t>(t)] +=
                    fetched.page == "page " + n && fetched.cookies == "n=" + n;
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(good, std::vector<int>(kThreads, kFetchesEach));
}

}  // namespace
}  // namespace moying
