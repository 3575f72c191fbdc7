// Every redirect hop is one request: the server counts what reaches it.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "captured_request.h"
#include "raw_server.h"
#include "web/web_fetch.h"

namespace moying {
namespace {

using test::CapturedRequest;
using test::RawConnection;
using test::RawServer;
using test::Response;

std::string Redirect(const std::string& statusLine, const std::string& target,
                     const std::string& path) {
    return Response(statusLine, {"Location: " + target, "Connection: close"}, "moved " + path);
}

// One request per connection, answered by its path: the names say where each redirects.
RawServer RedirectingServer() {
    return RawServer([](RawConnection& connection) {
        const std::string path = CapturedRequest(connection.ReadRequest()).requestLine;
        const std::string target =
            path.substr(path.find(' ') + 1, path.rfind(' ') - path.find(' ') - 1);
        const auto found = [&target](const char* prefix) { return target.starts_with(prefix); };
        std::string response;
        if (found("/ftp")) {
            response = Redirect("HTTP/1.1 302 Found", "ftp://127.0.0.1/", target);
        } else if (found("/file")) {
            response = Redirect("HTTP/1.1 302 Found", "file:///etc/passwd", target);
        } else if (found("/gopher")) {
            response = Redirect("HTTP/1.1 302 Found", "gopher://127.0.0.1/", target);
        } else if (found("/malformed")) {
            response = Redirect("HTTP/1.1 302 Found", "http://[::1", target);
        } else if (found("/loop")) {
            response = Redirect("HTTP/1.1 302 Found", "/loop", target);
        } else if (found("/moved")) {
            response = Redirect("HTTP/1.1 301 Moved Permanently", "/to", target);
        } else if (found("/found")) {
            response = Redirect("HTTP/1.1 302 Found", "/to", target);
        } else if (found("/see-other")) {
            response = Redirect("HTTP/1.1 303 See Other", "/to", target);
        } else if (found("/temporary")) {
            response = Redirect("HTTP/1.1 307 Temporary Redirect", "/to", target);
        } else if (found("/dir/relative")) {
            response = Redirect("HTTP/1.1 302 Found", "sub/to?q=1", target);
        } else if (found("/spaced")) {
            response = Redirect("HTTP/1.1 302 Found", "  /to here  ", target);
        } else {
            response = Response("HTTP/1.1 200 OK", {"Connection: close"}, "arrived");
        }
        connection.Send(response);
    });
}

// "VERB /target" and, when the request had one, " [body]".
std::vector<std::string> Summaries(const RawServer& server) {
    std::vector<std::string> summaries;
    for (const std::string& raw : server.Requests()) {
        const CapturedRequest request(raw);
        std::string summary = request.requestLine.substr(0, request.requestLine.rfind(' '));
        if (!request.body.empty()) {
            summary += " [" + request.body + "]";
        }
        summaries.push_back(summary);
    }
    return summaries;
}

struct RedirectCase {
    const char* name;
    int method;
    const char* path;
    bool noRedirects;
    std::vector<std::string> requests;
    const char* status;
    const char* page;
};

std::vector<std::string> Repeated(std::vector<std::string> first, const std::string& request,
                                  int times) {
    first.insert(first.end(), static_cast<size_t>(times), request);
    return first;
}

TEST(WebFetchRedirectCountTest, EveryHopIsOneRequest) {
    const std::vector<RedirectCase> cases = {
        {"ftp", 0, "/ftp", false, {"GET /ftp"}, "302 Found", "moved /ftp"},
        {"file", 0, "/file", false, {"GET /file"}, "302 Found", "moved /file"},
        {"gopher", 0, "/gopher", false, {"GET /gopher"}, "302 Found", "moved /gopher"},
        {"malformed", 0, "/malformed", false, {"GET /malformed"}, "302 Found", "moved /malformed"},
        {"ftp after a post", 1, "/ftp", false, {"POST /ftp [k=v]"}, "302 Found", "moved /ftp"},
        {"malformed after a post",
         1,
         "/malformed",
         false,
         {"POST /malformed [k=v]"},
         "302 Found",
         "moved /malformed"},
        {"past the hop limit", 0, "/loop", false, Repeated({}, "GET /loop", 11), "302 Found",
         "moved /loop"},
        {"past the hop limit after a post", 1, "/loop", false,
         Repeated({"POST /loop [k=v]"}, "GET /loop", 10), "302 Found", "moved /loop"},
        {"followed", 0, "/found", false, {"GET /found", "GET /to"}, "200 OK", "arrived"},
        {"301 turns a post into a get",
         1,
         "/moved",
         false,
         {"POST /moved [k=v]", "GET /to"},
         "200 OK",
         "arrived"},
        {"302 turns a post into a get",
         1,
         "/found",
         false,
         {"POST /found [k=v]", "GET /to"},
         "200 OK",
         "arrived"},
        {"303 turns a post into a get",
         1,
         "/see-other",
         false,
         {"POST /see-other [k=v]", "GET /to"},
         "200 OK",
         "arrived"},
        {"307 keeps the post",
         1,
         "/temporary",
         false,
         {"POST /temporary [k=v]", "POST /to [k=v]"},
         "200 OK",
         "arrived"},
        {"302 keeps a custom verb without its body",
         3,
         "/found",
         false,
         {"PUT /found [k=v]", "PUT /to"},
         "200 OK",
         "arrived"},
        {"303 keeps a head", 2, "/see-other", false, {"HEAD /see-other", "HEAD /to"}, "200 OK", ""},
        {"relative target",
         0,
         "/dir/relative",
         false,
         {"GET /dir/relative", "GET /dir/sub/to?q=1"},
         "200 OK",
         "arrived"},
        {"target with blanks",
         0,
         "/spaced",
         false,
         {"GET /spaced", "GET /to%20here"},
         "200 OK",
         "arrived"},
        {"no redirects", 0, "/found", true, {"GET /found"}, "302 Found", "moved /found"},
        {"no redirects after a post",
         1,
         "/found",
         true,
         {"POST /found [k=v]"},
         "302 Found",
         "moved /found"},
    };
    for (const RedirectCase& c : cases) {
        RawServer server = RedirectingServer();
        Text status;
        const Text page = WebFetch(
            server.Url(c.path), c.method, c.method == 1 || c.method == 3 ? "k=v" : "", nullptr,
            nullptr, {}, nullptr, c.noRedirects, {}, {}, {}, {}, {}, 0, nullptr, &status);
        EXPECT_EQ(Summaries(server), c.requests) << c.name;
        EXPECT_EQ(status, c.status) << c.name;
        EXPECT_EQ(page, c.page) << c.name;
    }
}

TEST(WebFetchRedirectCountTest, AFollowedRedirectWhoseConnectionEndsIsNotReadToItsEnd) {
    // Each redirect sends part of a body that never ends; the connection is not kept.
    const std::vector<std::string> heads = {
        "HTTP/1.1 302 Found\r\nLocation: /to\r\nConnection: close\r\n\r\n",
        "HTTP/1.1 302 Found\r\nLocation: /to\r\n\r\n",  // no length: read until closed
        "HTTP/1.0 302 Found\r\nLocation: /to\r\nContent-Length: 100\r\n\r\n",
    };
    for (const std::string& head : heads) {
        RawServer server(
            [&head](RawConnection& connection) {
                if (connection.ReadRequest().starts_with("GET /to ")) {
                    connection.Send(Response("HTTP/1.1 200 OK", {"Connection: close"}, "arrived"));
                    return;
                }
                connection.Send(head + "moved, and then");
                connection.Stall();
            },
            RawServer::Serving::kAtOnce);
        Text status;
        EXPECT_EQ(WebFetch(server.Url("/from"), 0, {}, nullptr, nullptr, {}, nullptr, false, {}, {},
                           {}, {}, {}, 1, nullptr, &status),
                  "arrived")
            << head;
        EXPECT_EQ(status, "200 OK") << head;
    }
}

TEST(WebFetchRedirectCountTest, CredentialsAndCookiesStayWithTheFirstHostPortAndScheme) {
    std::atomic<int> homePort = 0;  // set before the first fetch
    RawServer elsewhere([&homePort](RawConnection& connection) {
        const CapturedRequest request(connection.ReadRequest());
        if (request.requestLine.starts_with("GET /back ")) {
            connection.Send(Redirect("HTTP/1.1 302 Found",
                                     "http://127.0.0.1:" + std::to_string(homePort) + "/there",
                                     "/back"));
        } else {
            connection.Send(Response("HTTP/1.1 200 OK", {"Connection: close"}, "elsewhere"));
        }
    });
    RawServer home([&elsewhere](RawConnection& connection) {
        const CapturedRequest request(connection.ReadRequest());
        if (request.requestLine.starts_with("GET /away ")) {
            connection.Send(Redirect("HTTP/1.1 302 Found", elsewhere.Url("/there"), "/away"));
        } else if (request.requestLine.starts_with("GET /round ")) {
            connection.Send(Redirect("HTTP/1.1 302 Found", elsewhere.Url("/back"), "/round"));
        } else if (request.requestLine.starts_with("GET /here ")) {
            connection.Send(Redirect("HTTP/1.1 302 Found", "/there", "/here"));
        } else {
            connection.Send(Response("HTTP/1.1 200 OK", {"Connection: close"}, "home"));
        }
    });
    const auto fetch = [](const std::string& url) {
        Text cookies = "a=1";
        return WebFetch(url, 0, {}, &cookies, nullptr, "X-Mine: 1", nullptr, false, "user", "pass");
    };
    const std::string authorization = "Authorization: Basic dXNlcjpwYXNz";
    homePort = home.Port();

    EXPECT_EQ(fetch(home.Url("/here")), "home");
    ASSERT_EQ(home.Requests().size(), 2u);
    for (const std::string& raw : home.Requests()) {
        EXPECT_TRUE(CapturedRequest(raw).Has(authorization)) << raw;
        EXPECT_TRUE(CapturedRequest(raw).Has("Cookie: a=1")) << raw;
    }

    EXPECT_EQ(fetch(home.Url("/away")), "elsewhere");
    const CapturedRequest there(elsewhere.LastRequest());
    EXPECT_EQ(there.requestLine, "GET /there HTTP/1.1");
    EXPECT_FALSE(there.Has(authorization));
    EXPECT_FALSE(there.Has("Cookie: a=1"));
    EXPECT_TRUE(there.Has("X-Mine: 1"));

    // Back on the first host, port and scheme after a hop elsewhere: the cookie line goes
    // along again, the credentials stay behind for the rest of the chain.
    EXPECT_EQ(fetch(home.Url("/round")), "home");
    const CapturedRequest back(home.LastRequest());
    EXPECT_EQ(back.requestLine, "GET /there HTTP/1.1");
    EXPECT_FALSE(back.Has(authorization));
    EXPECT_TRUE(back.Has("Cookie: a=1"));
}

}  // namespace
}  // namespace moying
