// Fetches to one host go over one open connection while the server keeps it, and over a new
// one as soon as it does not.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "raw_server.h"
#include "web/web_fetch.h"

namespace moying {
namespace {

using test::RawConnection;
using test::RawServer;
using test::Response;

struct ReuseCase {
    const char* name;
    // Extra header lines of every response.
    std::vector<std::string> headers;
    // Whether the server reads a second request on the connection it answered first.
    bool serverKeepsConnection;
    int expectedConnections;
};

TEST(ConnectionReuseTest, TheSecondFetchTakesTheOpenConnectionOrANewOne) {
    const std::vector<ReuseCase> cases = {
        {"kept open", {}, true, 1},
        {"closed by the server after each response", {}, false, 2},
        {"announced as closing", {"Connection: close"}, true, 2},
    };
    for (const ReuseCase& c : cases) {
        std::atomic<int> connections = 0;
        std::atomic<int> answered = 0;
        RawServer server([&](RawConnection& connection) {
            ++connections;
            for (int round = 0; round < (c.serverKeepsConnection ? 2 : 1); ++round) {
                if (connection.ReadRequest().empty()) {
                    return;
                }
                const std::string body = "page " + std::to_string(++answered);
                connection.Send(Response("HTTP/1.1 200 OK", c.headers, body));
            }
        });
        Text status;
        EXPECT_EQ(WebFetch(server.Url("/1.html")), "page 1") << c.name;
        EXPECT_EQ(WebFetch(server.Url("/2.html"), 0, {}, nullptr, nullptr, {}, nullptr, false, {},
                           {}, {}, {}, {}, 0, nullptr, &status),
                  "page 2")
            << c.name;
        EXPECT_EQ(status, "200 OK") << c.name;
        EXPECT_EQ(connections, c.expectedConnections) << c.name;
    }
}

}  // namespace
}  // namespace moying
