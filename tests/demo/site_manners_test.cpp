// The demo site's limits and failures as a downloader meets them over the wire: connections
// beyond the limit refused, requests past the rate answered 429, failing chapters answered 500
// or reset, and each of these in the log.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "demo/demo_server.h"
#include "demo/site_rules.h"
#include "raw_connection.h"

namespace moying::demo_test {
namespace {

using demo::DemoServer;
using demo::SiteRules;

// The server's log lines, gathered from its threads.
class Log {
public:
    // The callback captures this, so the Log must outlive the server. Each test declares its Log
    // before the server, so the Log is destroyed after it. The lock serializes calls made from the
    // server's threads.
    DemoServer::RequestLog Sink() {
        return [this](const std::string& line) {
            const std::lock_guard lock(lock_);
            lines_.push_back(line);
        };
    }

    // Returns a copy taken under the lock, so callers can read it while the server may still
    // append.
    std::vector<std::string> Lines() const {
        const std::lock_guard lock(lock_);
        return lines_;
    }

    // Matches a whole line exactly, not a part of one.
    bool Has(const std::string& line) const {
        const std::lock_guard lock(lock_);
        return std::find(lines_.begin(), lines_.end(), line) != lines_.end();
    }

    // The lines together, for a failure's message.
    std::string All() const {
        std::string all;
        // Lines() takes the lock itself. Locking lock_ here as well would deadlock, since
        // std::mutex is not recursive.
        for (const std::string& line : Lines()) {
            all += line + "\n";
        }
        return all;
    }

private:
    // Mutable so that the const readers can lock it.
    mutable std::mutex lock_;
    std::vector<std::string> lines_;
};

TEST(SiteManners, ServesAtMostTheLimitOfConnectionsAndCountsThemNotRequests) {
    Log log;
    SiteRules rules;
    rules.maxConnections = 2;
    DemoServer server("127.0.0.1", 0, log.Sink(), rules);
    // Three keep-alive clients at once, each with its connection open before any asks.
    RawConnection first(server.Port());
    RawConnection second(server.Port());
    RawConnection third(server.Port());
    ASSERT_TRUE(first.Connected() && second.Connected() && third.Connected());
    EXPECT_EQ(first.Get("/book/1/1.html").status, 200);
    EXPECT_EQ(second.Get("/book/1/2.html").status, 200);
    // The third connection was accepted (all three are connected above); it is refused with a 503
    // answer to its first request, not at connect.
    const RawReply refused = third.Get("/book/1/3.html");
    EXPECT_EQ(refused.status, 503);
    EXPECT_NE(refused.headers.find("Connection: close"), std::string::npos) << refused.headers;
    // And the site closed it: a further request gets no answer.
    EXPECT_EQ(third.Get("/book/1/3.html").status, 0);
    // The two served connections go on being served, request after request.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(first.Get("/book/1/4.html").status, 200);
        EXPECT_EQ(second.Get("/book/1/").status, 200);
    }
    // The refused connection counts too: the peak is 3 open at once, not the 2 served.
    EXPECT_EQ(server.MostConnections(), 3);
    server.Stop();

    // Read after Stop, once no server thread can add a line. The peak line is expected last of
    // all, and the lower peaks appear as the count rose.
    const std::vector<std::string> lines = log.Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "most connections at once: 3") << log.All();
    EXPECT_TRUE(log.Has("most connections at once: 1")) << log.All();
    EXPECT_TRUE(log.Has("most connections at once: 2")) << log.All();
    // The logged size is the byte count of the refused body actually received.
    EXPECT_TRUE(log.Has("GET /book/1/3.html 503 " + std::to_string(refused.body.size()) +
                        " (refused: the limit is 2 connections at once)"))
        << log.All();
}

TEST(SiteManners, AClosedConnectionFreesItsPlace) {
    SiteRules rules;
    rules.maxConnections = 1;
    DemoServer server("127.0.0.1", 0, {}, rules);
    // Held by pointer so it can be closed partway through the test, after the refused connection
    // has closed by leaving its block.
    auto served = std::make_unique<RawConnection>(server.Port());
    EXPECT_EQ(served->Get("/book/4/").status, 200);
    {
        RawConnection refused(server.Port());
        EXPECT_EQ(refused.Get("/book/4/").status, 503);
    }
    served.reset();
    // The server sees the close a moment later.
    int status = 0;
    // Up to 100 tries, 20 ms apart. Each try uses a fresh connection, because the site closes a
    // refused one.
    for (int attempt = 0; attempt < 100 && status != 200; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        RawConnection next(server.Port());
        status = next.Get("/book/4/").status;
    }
    EXPECT_EQ(status, 200);
}

TEST(SiteManners, RequestsPastTheRateAreToldWhenToComeBack) {
    Log log;
    SiteRules rules;
    rules.rateLimit = demo::RateLimit{2, std::chrono::seconds(1)};
    DemoServer server("127.0.0.1", 0, log.Sink(), rules);
    RawConnection client(server.Port());
    EXPECT_EQ(client.Get("/book/1/1.html").status, 200);
    EXPECT_EQ(client.Get("/book/1/2.html").status, 200);
    const RawReply limited = client.Get("/book/1/3.html");
    ASSERT_EQ(limited.status, 429);
    // Adding CR LF at the end lets the last header match as well. The CR LF in front means only a
    // whole header name matches, not one that merely ends in Retry-After.
    EXPECT_NE((limited.headers + "\r\n").find("\r\nRetry-After: 1\r\n"), std::string::npos)
        << limited.headers;
    // Asking again at once changes nothing; after the time given, the page comes.
    EXPECT_EQ(client.Get("/").status, 429);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_EQ(client.Get("/book/1/3.html").status, 200);
    server.Stop();
    EXPECT_TRUE(log.Has("GET /book/1/3.html 429 " + std::to_string(limited.body.size()) +
                        " (limited: 2 requests served in the last 1 s; retry after 1 s)"))
        << log.All();
}

TEST(SiteManners, TheListedChaptersOfEveryBookFail) {
    Log log;
    SiteRules rules;
    rules.failChapters = {{2, 2}, {5, 6}, {100, 120}};
    DemoServer server("127.0.0.1", 0, log.Sink(), rules);
    RawConnection client(server.Port());
    struct Case {
        const char* target;
        int status;
    };
    // Ranges are inclusive (120 fails, 121 is served) and hold for every book, and the query is
    // ignored. Index pages are served. Chapter 100 of book 1 still answers 404, so a missing page
    // is not turned into a failure, and "05" is not read as chapter 5.
    for (const Case& c :
         {Case{"/book/1/2.html", 500}, Case{"/book/2/5.html", 500}, Case{"/book/3/6.html", 500},
          Case{"/book/3/100.html", 500}, Case{"/book/3/120.html", 500},
          Case{"/book/1/2.html?x=1", 500}, Case{"/book/1/1.html", 200}, Case{"/book/1/7.html", 200},
          Case{"/book/3/121.html", 200}, Case{"/book/1/", 200}, Case{"/book/1/100.html", 404},
          Case{"/book/2/05.html", 404}}) {
        EXPECT_EQ(client.Get(c.target).status, c.status) << c.target;
    }
    server.Stop();
    // The logged size is that of the fixed failure body.
    EXPECT_TRUE(log.Has("GET /book/2/5.html 500 " +
                        std::to_string(std::string("chapter 5 fails on purpose\n").size()) +
                        " (failed on purpose)"))
        << log.All();
}

TEST(SiteManners, FailingChaptersCanResetTheConnection) {
    Log log;
    SiteRules rules;
    rules.failChapters = {{3, 3}};
    rules.failMode = demo::FailMode::kReset;
    DemoServer server("127.0.0.1", 0, log.Sink(), rules);
    RawConnection client(server.Port());
    EXPECT_EQ(client.Get("/book/1/2.html").status, 200);
    const RawReply reset = client.Get("/book/1/3.html");
    // A reset sends no bytes at all, and the end error is ECONNRESET rather than the 0 of an
    // orderly close.
    EXPECT_EQ(reset.status, 0);
    EXPECT_TRUE(reset.received.empty()) << reset.received;
    EXPECT_EQ(client.EndError(), ECONNRESET);
    // The site goes on serving other connections.
    RawConnection next(server.Port());
    EXPECT_EQ(next.Get("/book/1/4.html").status, 200);
    // Chapter 3 resets in book 2 as well, so the status is 0 here too.
    EXPECT_EQ(next.Get("/book/2/3.html").status, 0);
    server.Stop();
    // A reset is logged with the word reset in place of a status and size.
    EXPECT_TRUE(log.Has("GET /book/1/3.html reset (failed on purpose)")) << log.All();
}

}  // namespace
}  // namespace moying::demo_test
