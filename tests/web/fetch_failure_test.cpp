// Why a fetch brought no page: the kind told apart, and what a person is told.
#include "web/fetch_failure.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "gbk.h"
#include "http_server.h"
#include "raw_server.h"
#include "web/curl_transfer.h"
#include "web/fetch_thread.h"
#include "web/web_fetch.h"

namespace moying {
namespace {

using test::HttpServer;
using test::RawConnection;
using test::RawServer;
using test::Response;

// Maps each kind to a word so a mismatch prints readable names. "?" covers a value outside the
// enumerators.
std::string KindName(FetchFailureKind kind) {
    switch (kind) {
        case FetchFailureKind::kNone:
            return "none";
        case FetchFailureKind::kRefused:
            return "refused";
        case FetchFailureKind::kHostNotFound:
            return "host not found";
        case FetchFailureKind::kTimedOut:
            return "timed out";
        case FetchFailureKind::kTls:
            return "tls";
        case FetchFailureKind::kHttpStatus:
            return "http status";
        case FetchFailureKind::kOther:
            return "other";
    }
    return "?";
}

// The FetchFailure starts with stale values (kOther, status 1, "stale"). The checks therefore show
// that WebFetch overwrites every field, even on a success that expects kNone, 0 and empty text.
// Only the URL, the timeout and the failure pointer are set; every other argument is empty or
// null.
FetchFailure FetchFailing(const std::string& url, int timeoutSeconds = 0) {
    FetchFailure failure{.kind = FetchFailureKind::kOther, .httpStatus = 1, .codeText = "stale"};
    WebFetch(url, 0, {}, nullptr, nullptr, {}, nullptr, false, {}, {}, {}, {}, {}, timeoutSeconds,
             nullptr, nullptr, nullptr, std::nullopt, &failure);
    return failure;
}

// Each case runs with a one-second timeout, which is what turns the stalling server into
// kTimedOut. An error status gives kHttpStatus with the number and no code text. A body cut short
// after a 200 reports kNone. "no address" cannot be parsed and gives kOther with the 701 text.
TEST(FetchFailureTest, TellsTheKindOfEachFailure) {
    const std::string fixtures = std::string(MOYING_FIXTURES_DIR) + "/web/";
    HttpServer untrusted(
        [](httplib::Server& routes) {
            routes.Get("/", [](const httplib::Request&, httplib::Response& response) {
                response.set_content("secret", "text/plain");
            });
        },
        HttpServer::Tls{fixtures + "untrusted_cert.pem", fixtures + "untrusted_key.pem"});
    RawServer stalling([](RawConnection& connection) {
        connection.ReadRequest();
        connection.Stall();
    });
    RawServer unavailable([](RawConnection& connection) {
        connection.ReadRequest();
        connection.Send(Response("HTTP/1.1 503 Service Unavailable", {}, "busy"));
    });
    RawServer breaking([](RawConnection& connection) {
        connection.ReadRequest();
        connection.Send("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\npart");
    });
    RawServer fine([](RawConnection& connection) {
        connection.ReadRequest();
        connection.Send(Response("HTTP/1.1 200 OK", {}, "page"));
    });

    const struct {
        const char* name;
        std::string url;
        FetchFailureKind kind;
        int httpStatus;
        Text codeText;
    } cases[] = {
        {"closed port", "http://127.0.0.1:" + std::to_string(test::ClosedPort()) + "/",
         FetchFailureKind::kRefused, 0, test::Gbk("711 发送请求失败!")},
        {"untrusted certificate", untrusted.Url("/"), FetchFailureKind::kTls, 0,
         test::Gbk("711 发送请求失败!")},
        {"server that never answers", stalling.Url(), FetchFailureKind::kTimedOut, 0,
         test::Gbk("712 服务器未响应!")},
        {"error status", unavailable.Url(), FetchFailureKind::kHttpStatus, 503, {}},
        {"body broken after a good status", breaking.Url(), FetchFailureKind::kNone, 0, {}},
        {"page", fine.Url(), FetchFailureKind::kNone, 0, {}},
        {"no address", "no address", FetchFailureKind::kOther, 0,
         test::Gbk("701 解析URL地址失败!")},
    };
    for (const auto& c : cases) {
        const FetchFailure failure = FetchFailing(c.url, 1);
        EXPECT_EQ(KindName(failure.kind), KindName(c.kind)) << c.name;
        EXPECT_EQ(failure.httpStatus, c.httpStatus) << c.name;
        EXPECT_EQ(failure.codeText, c.codeText) << c.name;
    }
}

// The same failure object is reused. After the refused fetch, a successful FetchPage leaves Failed
// false, so FetchPage resets it.
TEST(FetchFailureTest, FetchPageTellsWhyNoPageCame) {
    FetchFailure failure;
    EXPECT_EQ(FetchPage("http://127.0.0.1:" + std::to_string(test::ClosedPort()) + "/", failure),
              "");
    EXPECT_EQ(failure.kind, FetchFailureKind::kRefused);
    RawServer fine([](RawConnection& connection) {
        connection.ReadRequest();
        connection.Send(Response("HTTP/1.1 200 OK", {}, "page"));
    });
    EXPECT_EQ(FetchPage(fine.Url(), failure), "page");
    EXPECT_FALSE(failure.Failed());
}

// CURLE_ABORTED_BY_CALLBACK counts as a timeout only when the stall flag is set, and as kOther
// otherwise. Proxy resolution shares kHostNotFound with host resolution. Send, receive and
// empty-reply errors are all kOther. curl_easy_strerror names the failing code.
TEST(FetchFailureTest, KindOfLibcurlResults) {
    const struct {
        CURLcode code;
        bool stalled;
        FetchFailureKind kind;
    } cases[] = {
        {CURLE_COULDNT_CONNECT, false, FetchFailureKind::kRefused},
        {CURLE_COULDNT_RESOLVE_HOST, false, FetchFailureKind::kHostNotFound},
        {CURLE_COULDNT_RESOLVE_PROXY, false, FetchFailureKind::kHostNotFound},
        {CURLE_OPERATION_TIMEDOUT, false, FetchFailureKind::kTimedOut},
        // The stall detection ends a transfer through its progress callback.
        {CURLE_ABORTED_BY_CALLBACK, true, FetchFailureKind::kTimedOut},
        {CURLE_ABORTED_BY_CALLBACK, false, FetchFailureKind::kOther},
        {CURLE_SSL_CONNECT_ERROR, false, FetchFailureKind::kTls},
        {CURLE_PEER_FAILED_VERIFICATION, false, FetchFailureKind::kTls},
        {CURLE_SSL_CACERT_BADFILE, false, FetchFailureKind::kTls},
        {CURLE_SSL_CERTPROBLEM, false, FetchFailureKind::kTls},
        {CURLE_SEND_ERROR, false, FetchFailureKind::kOther},
        {CURLE_RECV_ERROR, false, FetchFailureKind::kOther},
        {CURLE_GOT_NOTHING, false, FetchFailureKind::kOther},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KindName(FailureKindOf(c.code, c.stalled)), KindName(c.kind))
            << curl_easy_strerror(c.code) << (c.stalled ? " (stalled)" : "");
    }
}

// kNone gives an empty message. Every other kind except kHttpStatus adds the code text in
// full-width parentheses after the site and reason. kHttpStatus instead puts the status number
// after the site. The expected strings pass through test::Gbk, so the message is GBK Text.
TEST(FetchFailureTest, MessageNamesTheSiteAndTheReason) {
    const Text site = test::Gbk("资源站1");
    const Text sent = test::Gbk("711 发送请求失败!");
    const struct {
        FetchFailure failure;
        const char* message;
    } cases[] = {
        {{.kind = FetchFailureKind::kNone, .httpStatus = 0, .codeText = {}}, ""},
        {{.kind = FetchFailureKind::kRefused, .httpStatus = 0, .codeText = sent},
         "无法连接资源站1：连接被拒绝（711 发送请求失败!）"},
        {{.kind = FetchFailureKind::kHostNotFound, .httpStatus = 0, .codeText = sent},
         "无法连接资源站1：找不到服务器（711 发送请求失败!）"},
        {{.kind = FetchFailureKind::kTimedOut,
          .httpStatus = 0,
          .codeText = test::Gbk("712 服务器未响应!")},
         "资源站1 响应超时（712 服务器未响应!）"},
        {{.kind = FetchFailureKind::kTls, .httpStatus = 0, .codeText = sent},
         "无法安全连接资源站1：证书无效或加密连接失败（711 发送请求失败!）"},
        {{.kind = FetchFailureKind::kHttpStatus, .httpStatus = 503, .codeText = {}},
         "资源站1 返回错误 503"},
        {{.kind = FetchFailureKind::kOther,
          .httpStatus = 0,
          .codeText = test::Gbk("701 解析URL地址失败!")},
         "无法连接资源站1（701 解析URL地址失败!）"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FetchFailureMessage(site, c.failure), test::Gbk(c.message)) << c.message;
    }
}

// With the window thread set to this thread, WebFetch sends nothing. It returns an empty page and
// the 714 status text, sets kOther with codeText equal to that status, and logs a line containing
// "GUI thread" to stderr.
TEST(FetchThreadTest, AFetchOnTheWindowThreadFailsAtOnceWithoutTheNetwork) {
    RawServer server([](RawConnection& connection) {
        connection.ReadRequest();
        connection.Send(Response("HTTP/1.1 200 OK", {}, "page"));
    });
    SetWindowThread(std::this_thread::get_id());
    Text status;
    FetchFailure failure;
    testing::internal::CaptureStderr();
    const Text page = WebFetch(server.Url(), 0, {}, nullptr, nullptr, {}, nullptr, false, {}, {},
                               {}, {}, {}, 0, nullptr, &status, nullptr, std::nullopt, &failure);
    const std::string logged = testing::internal::GetCapturedStderr();
    // Cleared before the checks, with an empty thread id. The final default-argument WebFetch on
    // this same thread then fetches normally.
    SetWindowThread({});

    EXPECT_EQ(page, "");
    EXPECT_EQ(status, test::Gbk("714 界面线程上不能发出网络请求!"));
    EXPECT_EQ(failure.kind, FetchFailureKind::kOther);
    EXPECT_EQ(failure.codeText, status);
    EXPECT_NE(logged.find("GUI thread"), std::string::npos) << logged;
    EXPECT_TRUE(server.Requests().empty());
    // Any other thread fetches as before.
    EXPECT_EQ(WebFetch(server.Url()), "page");
}

}  // namespace
}  // namespace moying
