// Fetches to one host go over one open connection while the server keeps it, and over a new
// one as soon as it does not.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "raw_server.h"
#include "web/web_fetch.h"

namespace moying {
namespace {

using test::RawConnection;
using test::RawServer;
using test::Response;

// One way for the server to behave, and how many connections the two fetches should open under it.
struct ReuseCase {
    const char* name;
    // Extra header lines of every response.
    std::vector<std::string> headers;
    // Whether the server reads a second request on the connection it answered first.
    bool serverKeepsConnection;
    int expectedConnections;
};

// Each case starts its own server. Bodies are numbered by answers across all connections, so "page
// 2" shows that the second fetch was answered, whichever connection it took.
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
            // Without serverKeepsConnection the handler returns after one answer. The second fetch
            // can then only be answered by the handler of a new connection.
            for (int round = 0; round < (c.serverKeepsConnection ? 2 : 1); ++round) {
                // An empty read means no further request came on this connection, so the handler
                // stops.
                if (connection.ReadRequest().empty()) {
                    return;
                }
                const std::string body = "page " + std::to_string(++answered);
                connection.Send(Response("HTTP/1.1 200 OK", c.headers, body));
            }
        });
        Text status;
        EXPECT_EQ(WebFetch(server.Url("/1.html")), "page 1") << c.name;
        // Only the last argument is set: a pointer through which WebFetch hands back the status
        // text checked below.
        EXPECT_EQ(WebFetch(server.Url("/2.html"), 0, {}, nullptr, nullptr, {}, nullptr, false, {},
                           {}, {}, {}, {}, 0, nullptr, &status),
                  "page 2")
            << c.name;
        EXPECT_EQ(status, "200 OK") << c.name;
        // Counts handler starts: 1 when the connection was kept, and 2 when the server closed it
        // after each response or announced it as closing.
        EXPECT_EQ(connections, c.expectedConnections) << c.name;
    }
}

TEST(ConnectionReuseTest, ThreadsFetchingAtOnceEachKeepTheirOwnConnection) {
    // Every answer names the connection it came over; the server keeps each connection until
    // the client closes it.
    std::atomic<int> connections = 0;
    // The handler numbers connections in the order they arrive. It answers each request with the
    // path and that number until ReadRequest returns empty.
    RawServer server(
        [&](RawConnection& connection) {
            const std::string number = std::to_string(++connections);
            for (std::string request = connection.ReadRequest(); !request.empty();
                 request = connection.ReadRequest()) {
                // Assumes a four-byte method. For "GET /0/5 HTTP/1.1" the path is "/0/5", cut from
                // index 4 up to the next space.
                const std::string path = request.substr(4, request.find(' ', 4) - 4);
                connection.Send(Response("HTTP/1.1 200 OK", {}, path + " over " + number));
            }
        },
        RawServer::Serving::kAtOnce);
    constexpr int kThreads = 2;
    constexpr int kFetchesEach = 300;
    struct Seen {
        int good = 0;
        std::string firstConnection;
        bool oneConnection = true;
    };
    std::vector<Seen> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Each thread writes only to its own Seen entry, so the threads share no counters.
        threads.emplace_back([&server, &seen = seen[static_cast<size_t>(t)], t] {
            for (int i = 0; i < kFetchesEach; ++i) {
                const std::string path = "/" + std::to_string(t) + "/" + std::to_string(i);
                const Text page = WebFetch(server.Url(path));
                const size_t over = page.find(" over ");
                // A page that does not answer the path asked for is skipped, which leaves good
                // below kFetchesEach.
                if (over == Text::npos || page.substr(0, over) != path) {
                    continue;
                }
                ++seen.good;
                const std::string connection = page.substr(over + 6);
                if (seen.firstConnection.empty()) {
                    seen.firstConnection = connection;
                }
                seen.oneConnection = seen.oneConnection && connection == seen.firstConnection;
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (const Seen& s : seen) {
        EXPECT_EQ(s.good, kFetchesEach);
        EXPECT_TRUE(s.oneConnection);
    }
    // Distinct first connections and exactly kThreads connections in all mean that each thread
    // stayed on one connection of its own for all its fetches.
    EXPECT_NE(seen[0].firstConnection, seen[1].firstConnection);
    EXPECT_EQ(connections, kThreads);
}

}  // namespace
}  // namespace moying
