// A whole-book download against loopback servers that count what reaches them.
#include "web/download_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gbk.h"
#include "raw_server.h"
#include "web/web_fetch.h"

namespace moying {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using test::RawConnection;
using test::RawServer;
using test::Response;

// A keep-alive server that answers each request by its path, every connection on a thread of
// its own, and keeps count of connections and of requests being answered at once.
class CountingServer {
public:
    // One request as read: the path taken from the request line, the whole raw request text, and
    // the time it was read, which is before the reply delay.
    struct Served {
        std::string path;
        std::string raw;
        Clock::time_point at;
    };
    using Reply = std::function<std::string(const std::string& path, int timesAsked)>;

    // delay_ is slept between reading each request and answering it. The RawServer is built last,
    // in declaration order, so the members its threads touch already exist when the first
    // connection arrives.
    explicit CountingServer(Reply reply, std::chrono::milliseconds delay = 0ms)
        : reply_(std::move(reply)),
          delay_(delay),
          server_([this](RawConnection& connection) { Serve(connection); },
                  RawServer::Serving::kAtOnce) {}

    std::string Url(const std::string& path) const { return server_.Url(path); }
    std::string Host() const { return "127.0.0.1:" + std::to_string(server_.Port()); }

    // Counts calls to Serve, that is connections accepted, however many requests each one carried.
    int Connections() const { return connections_; }
    int MostAtOnce() const { return mostAtOnce_; }
    // Returns a copy taken under the lock, so the test can read it while serving threads keep
    // appending. Entries are in the order the requests were read.
    std::vector<Served> Requests() const {
        const std::lock_guard lock(mutex_);
        return served_;
    }
    // The number of requests read for path.
    int Count(const std::string& path) const {
        const std::lock_guard lock(mutex_);
        const auto at = asked_.find(path);
        return at == asked_.end() ? 0 : at->second;
    }

private:
    // Loops on one keep-alive connection until ReadRequest returns an empty string. The path is
    // the text between the first and second spaces of the request line: "GET /1.html HTTP/1.1"
    // gives from 4, second space at 11, path "/1.html". timesAsked counts each path from 1 across
    // all connections. mostAtOnce_ is raised under the mutex, so the read-then-store of the
    // maximum cannot interleave between threads.
    void Serve(RawConnection& connection) {
        ++connections_;
        for (;;) {
            const std::string raw = connection.ReadRequest();
            if (raw.empty()) {
                return;
            }
            const size_t from = raw.find(' ') + 1;
            const std::string path = raw.substr(from, raw.find(' ', from) - from);
            int timesAsked = 0;
            {
                const std::lock_guard lock(mutex_);
                served_.push_back({path, raw, Clock::now()});
                timesAsked = ++asked_[path];
                mostAtOnce_ = std::max(mostAtOnce_.load(), ++atOnce_);
            }
            // The delay keeps requests overlapping, so MostAtOnce can reach the engine's per-host
            // limit instead of each request finishing before the next arrives.
            std::this_thread::sleep_for(delay_);
            std::string response = reply_(path, timesAsked);
            --atOnce_;  // before the answer leaves: the next request may follow at once
            // An empty reply means never answering. Stall is called and the loop ends, so that
            // connection carries no further requests.
            if (response.empty()) {
                connection.Stall();
                return;
            }
            connection.Send(response);
        }
    }

    Reply reply_;
    std::chrono::milliseconds delay_;
    mutable std::mutex mutex_;
    std::vector<Served> served_;
    // Requests read per path. Count reads it, and it is the timesAsked source handed to the reply
    // function.
    std::map<std::string, int> asked_;
    std::atomic<int> connections_ = 0;
    // Requests read but not yet replied to. It is lowered before Send, as the comment there notes.
    std::atomic<int> atOnce_ = 0;
    std::atomic<int> mostAtOnce_ = 0;
    RawServer server_;  // last: its threads use the members above
};

// A 200 response with the given extra header lines around the body.
std::string Page(const std::string& body, std::vector<std::string> headers = {}) {
    return Response("HTTP/1.1 200 OK", headers, body);
}

// The answers the engine gave, by address, and on which threads.
class Answers {
public:
    // The key is whatever label the test passes, not necessarily the fetched URL; tests use labels
    // such as "first" or a path. Each call records the answering thread's id, and notify_all wakes
    // WaitFor, which then rechecks the count.
    DownloadWaiter For(const std::string& url) {
        return [this, url](const DownloadAnswer& answer) {
            const std::lock_guard lock(mutex_);
            answers_.emplace(url, answer);
            threads_.push_back(std::this_thread::get_id());
            arrived_.notify_all();
        };
    }

    // Waits up to a minute for count answers in all.
    bool WaitFor(size_t count) {
        std::unique_lock lock(mutex_);
        return arrived_.wait_for(lock, 60s, [&] { return answers_.size() >= count; });
    }

    size_t Count() const {
        const std::lock_guard lock(mutex_);
        return answers_.size();
    }

    // answers_ is a multimap, so a label answered twice yields both answers. Tests check the size
    // to catch a waiter called more than once.
    std::vector<DownloadAnswer> Of(const std::string& url) const {
        const std::lock_guard lock(mutex_);
        std::vector<DownloadAnswer> found;
        const auto [from, to] = answers_.equal_range(url);
        for (auto at = from; at != to; ++at) {
            found.push_back(at->second);
        }
        return found;
    }

    std::vector<std::thread::id> Threads() const {
        const std::lock_guard lock(mutex_);
        return threads_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    std::multimap<std::string, DownloadAnswer> answers_;
    std::vector<std::thread::id> threads_;
};

// Only the back-off is shortened, so retry tests finish quickly. Every other policy field keeps
// its default.
DownloadPolicy FastPolicy() {
    DownloadPolicy policy;
    policy.backOffBase = 5ms;
    policy.backOffCap = 100ms;
    return policy;
}

// Waits up to ten seconds for a condition another thread makes true.
bool Eventually(const std::function<bool()>& condition) {
    const auto deadline = Clock::now() + 10s;
    while (!condition()) {
        if (Clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// FetchPage runs first and to completion, one path after another, so the first byFetchPage.size()
// requests in Requests are its own and the rest belong to the engine. /moved adds two requests to
// each side, the 302 and the hop to /utf8. Both lists are sorted because the engine may fetch the
// paths in any order.
TEST(DownloadEngineTest, GivesWhatFetchPageGivesAndSendsTheSameRequest) {
    const std::string chinese = "第一章 墨萤";
    CountingServer server([&](const std::string& path, int) {
        // Closed after each answer: the test thread's fetches keep no connection open.
        const std::vector<std::string> closing = {"Connection: close"};
        if (path == "/gbk") {
            return Page(test::Gbk("<meta charset=\"gbk\">" + chinese), closing);
        }
        if (path == "/utf8") {
            return Page("<meta charset=\"utf-8\">" + chinese, closing);
        }
        if (path == "/moved") {
            return Response("HTTP/1.1 302 Found", {"Location: /utf8", closing[0]}, "moved");
        }
        return Response("HTTP/1.1 404 Not Found", closing, "<meta charset=\"utf-8\">没有");
    });
    const std::vector<std::string> paths = {"/gbk", "/utf8", "/moved", "/missing"};

    std::map<std::string, std::pair<Text, FetchFailure>> fetched;
    for (const std::string& path : paths) {
        FetchFailure failure;
        const Text page = FetchPage(server.Url(path), failure);
        fetched[path] = {page, failure};
    }
    const std::vector<CountingServer::Served> byFetchPage = server.Requests();

    Answers answers;
    {
        DownloadEngine engine(FastPolicy());
        for (const std::string& path : paths) {
            engine.Want(server.Url(path), DownloadPriority::kQueued, answers.For(path));
        }
        // ASSERT inside the block; the engine is destroyed at the closing brace, before the
        // requests are compared.
        ASSERT_TRUE(answers.WaitFor(paths.size()));
    }
    for (const std::string& path : paths) {
        ASSERT_EQ(answers.Of(path).size(), 1u) << path;
        const DownloadAnswer answer = answers.Of(path).front();
        EXPECT_EQ(test::Utf8(answer.page), test::Utf8(fetched[path].first)) << path;
        EXPECT_EQ(answer.failure.kind, fetched[path].second.kind) << path;
        EXPECT_EQ(answer.failure.httpStatus, fetched[path].second.httpStatus) << path;
        EXPECT_FALSE(answer.stopped) << path;
    }
    EXPECT_EQ(test::Utf8(answers.Of("/gbk").front().page), "<meta charset=\"gbk\">" + chinese);
    EXPECT_EQ(answers.Of("/missing").front().failure.httpStatus, 404);

    // Byte for byte the requests FetchPage sent, the redirect's hop among them.
    std::vector<std::string> fetchPageRequests;
    std::vector<std::string> engineRequests;
    const std::vector<CountingServer::Served> all = server.Requests();
    for (size_t i = 0; i < all.size(); ++i) {
        (i < byFetchPage.size() ? fetchPageRequests : engineRequests).push_back(all[i].raw);
    }
    std::sort(fetchPageRequests.begin(), fetchPageRequests.end());
    std::sort(engineRequests.begin(), engineRequests.end());
    EXPECT_EQ(engineRequests, fetchPageRequests);
}

// With tries set to 1, each URL is answered after a single attempt: a refused port, an ftp address
// and an empty string. FetchPage is then called on the same URL to produce the expected kind and
// code text.
TEST(DownloadEngineTest, AFailureIsTheOneFetchPageTells) {
    DownloadPolicy policy = FastPolicy();
    policy.tries = 1;
    const std::vector<std::string> urls = {
        "http://127.0.0.1:" + std::to_string(test::ClosedPort()) + "/1.html",
        "ftp://127.0.0.1/1.html",
        "",
    };
    Answers answers;
    DownloadEngine engine(policy);
    for (const std::string& url : urls) {
        engine.Want(url, DownloadPriority::kQueued, answers.For(url));
    }
    ASSERT_TRUE(answers.WaitFor(urls.size()));
    for (const std::string& url : urls) {
        FetchFailure expected;
        FetchPage(url, expected);
        const DownloadAnswer answer = answers.Of(url).front();
        EXPECT_EQ(answer.failure.kind, expected.kind) << url;
        EXPECT_EQ(test::Utf8(answer.failure.codeText), test::Utf8(expected.codeText)) << url;
        EXPECT_TRUE(answer.failure.Failed()) << url;
    }
}

// Forty pages with a 20ms reply delay keep the queue full. MostAtOnce must equal the limit
// exactly, reached and never passed, and the connection count must match it. Both are read after
// the engine is destroyed. Every waiter ran on an engine thread, never the test thread.
TEST(DownloadEngineTest, NeverOpensMoreConnectionsToAHostThanAllowed) {
    for (const int limit : {2, 4}) {
        CountingServer server([](const std::string& path, int) { return Page("page " + path); },
                              20ms);
        Answers answers;
        {
            DownloadPolicy policy = FastPolicy();
            policy.connectionsPerHost = limit;
            DownloadEngine engine(policy);
            for (int i = 0; i < 40; ++i) {
                const std::string path = "/" + std::to_string(i) + ".html";
                engine.Want(server.Url(path), DownloadPriority::kQueued, answers.For(path));
            }
            ASSERT_TRUE(answers.WaitFor(40)) << limit;
            for (int i = 0; i < 40; ++i) {
                const std::string path = "/" + std::to_string(i) + ".html";
                EXPECT_EQ(answers.Of(path).front().page, "page " + path);
            }
        }
        EXPECT_EQ(server.MostAtOnce(), limit);
        // Kept alive: the same connections carry all forty.
        EXPECT_EQ(server.Connections(), limit);
        for (const std::thread::id thread : answers.Threads()) {
            EXPECT_NE(thread, std::this_thread::get_id());
        }
    }
}

// The 100ms delay keeps the first fetch in flight while the second and third are added. Only one
// request ever reaches the server, yet all three waiters get its page.
TEST(DownloadEngineTest, AnAddressAskedForAgainIsFetchedOnce) {
    CountingServer server([](const std::string&, int) { return Page("once"); }, 100ms);
    Answers answers;
    DownloadEngine engine(FastPolicy());
    engine.Want(server.Url("/1.html"), DownloadPriority::kQueued, answers.For("first"));
    ASSERT_TRUE(Eventually([&] { return server.Count("/1.html") == 1; }));
    // Once while in flight, and once more by another spelling of the same address.
    engine.Want(server.Url("/1.html"), DownloadPriority::kUrgent, answers.For("second"));
    engine.Want("HTTP://127.0.0.1:" + server.Host().substr(10) + "/1.html",
                DownloadPriority::kQueued, answers.For("third"));
    ASSERT_TRUE(answers.WaitFor(3));
    for (const char* waiter : {"first", "second", "third"}) {
        EXPECT_EQ(answers.Of(waiter).front().page, "once") << waiter;
    }
    EXPECT_EQ(server.Count("/1.html"), 1);
}

// A reader that looks in its cache a moment before the page it missed there arrives asks for it
// again: the page that just came answers; a person asking afresh gets it fetched anew.
TEST(DownloadEngineTest, APageThatJustCameAnswersAgainUnlessAskedAfresh) {
    CountingServer server([](const std::string&, int timesAsked) {
        return Page("take " + std::to_string(timesAsked));
    });
    Answers answers;
    DownloadEngine engine(FastPolicy());
    engine.Want(server.Url("/1.html"), DownloadPriority::kQueued, answers.For("ahead"));
    ASSERT_TRUE(answers.WaitFor(1));
    engine.Want(server.Url("/1.html"), DownloadPriority::kUrgent, answers.For("read"));
    ASSERT_TRUE(answers.WaitFor(2));
    engine.Want(server.Url("/1.html"), DownloadPriority::kAfresh, answers.For("refresh"));
    ASSERT_TRUE(answers.WaitFor(3));
    EXPECT_EQ(answers.Of("ahead").front().page, "take 1");
    EXPECT_EQ(answers.Of("read").front().page, "take 1");
    EXPECT_EQ(answers.Of("refresh").front().page, "take 2");
    EXPECT_EQ(server.Count("/1.html"), 2);
}

// A person waiting for a page hears of a failure at once, a request to slow down included; the
// host still slows down for the pages queued behind.
TEST(DownloadEngineTest, AnUrgentPageIsTriedOnce) {
    for (const char* status : {"HTTP/1.1 500 Internal Server Error", "HTTP/1.1 503 Busy"}) {
        SCOPED_TRACE(status);
        CountingServer server([status](const std::string&, int) {
            return Response(status, {"Retry-After: 1"}, "no");
        });
        Answers answers;
        DownloadEngine engine(FastPolicy());
        engine.Want(server.Url("/1.html"), DownloadPriority::kUrgent, answers.For("read"));
        ASSERT_TRUE(answers.WaitFor(1));
        EXPECT_TRUE(answers.Of("read").front().failure.Failed());
        EXPECT_EQ(server.Count("/1.html"), 1);
    }
}

// One connection and a 50ms delay. Waiting until a request is read means /0.html is already in
// flight, so the urgent page is the next request, ahead of /1.html through /5.html.
TEST(DownloadEngineTest, AnUrgentPageGoesBeforeTheQueuedOnes) {
    CountingServer server([](const std::string& path, int) { return Page(path); }, 50ms);
    DownloadPolicy policy = FastPolicy();
    policy.connectionsPerHost = 1;
    Answers answers;
    DownloadEngine engine(policy);
    for (int i = 0; i < 6; ++i) {
        const std::string path = "/" + std::to_string(i) + ".html";
        engine.Want(server.Url(path), DownloadPriority::kQueued, answers.For(path));
    }
    ASSERT_TRUE(Eventually([&] { return !server.Requests().empty(); }));
    engine.Want(server.Url("/urgent.html"), DownloadPriority::kUrgent, answers.For("/urgent"));
    ASSERT_TRUE(answers.WaitFor(7));
    const std::vector<CountingServer::Served> served = server.Requests();
    ASSERT_EQ(served.size(), 7u);
    EXPECT_EQ(served[0].path, "/0.html");
    EXPECT_EQ(served[1].path, "/urgent.html");
    EXPECT_EQ(served[2].path, "/1.html");
}

TEST(DownloadEngineTest, ARateLimitKeepsTheHostWaitingThenTheChapterComes) {
    CountingServer server([](const std::string& path, int timesAsked) {
        if (path == "/1.html" && timesAsked == 1) {
            return Response("HTTP/1.1 429 Too Many Requests", {"Retry-After: 2"}, "slow down");
        }
        return Page("page " + path);
    });
    DownloadPolicy policy = FastPolicy();
    policy.connectionsPerHost = 1;
    Answers answers;
    DownloadEngine engine(policy);
    for (const char* path : {"/1.html", "/2.html", "/3.html"}) {
        engine.Want(server.Url(path), DownloadPriority::kQueued, answers.For(path));
    }
    ASSERT_TRUE(answers.WaitFor(3));
    EXPECT_EQ(answers.Of("/1.html").front().page, "page /1.html");
    EXPECT_FALSE(answers.Of("/1.html").front().failure.Failed());
    const std::vector<CountingServer::Served> served = server.Requests();
    ASSERT_EQ(served.size(), 4u);
    EXPECT_EQ(served[0].path, "/1.html");
    // Retry-After counts whole seconds from the response; the server saw the request just
    // before it answered.
    EXPECT_GE(served[1].at - served[0].at, 2s);
    EXPECT_EQ(server.Count("/1.html"), 2);
}

// Four connections are allowed, but after a 503 with Retry-After the eleven pages added later
// still go one at a time. MostAtOnce stays 1 for the whole run.
TEST(DownloadEngineTest, AnAskedForPaceStaysAtOneConnection) {
    CountingServer server(
        [](const std::string& path, int timesAsked) {
            if (path == "/0.html" && timesAsked == 1) {
                return Response("HTTP/1.1 503 Service Unavailable", {"Retry-After: 1"}, "busy");
            }
            return Page("page " + path);
        },
        20ms);
    DownloadPolicy policy = FastPolicy();
    policy.connectionsPerHost = 4;
    Answers answers;
    {
        DownloadEngine engine(policy);
        engine.Want(server.Url("/0.html"), DownloadPriority::kQueued, answers.For("/0.html"));
        ASSERT_TRUE(answers.WaitFor(1));  // after the 503 and a second's wait
        for (int i = 1; i < 12; ++i) {
            const std::string path = "/" + std::to_string(i) + ".html";
            engine.Want(server.Url(path), DownloadPriority::kQueued, answers.For(path));
        }
        ASSERT_TRUE(answers.WaitFor(12));
    }
    EXPECT_EQ(answers.Of("/0.html").front().page, "page /0.html");
    EXPECT_EQ(server.MostAtOnce(), 1);
}

// Every try gets a 500. Four requests in all means four tries under the default policy. The waits
// double from the 40ms base and are capped: 40, 80, then 160 cut to 100. The answer carries the
// last try's body, "broken 4", and status 500.
TEST(DownloadEngineTest, ATransientFailureIsTriedAgainAfterAGrowingWait) {
    CountingServer server([](const std::string&, int timesAsked) {
        return Response("HTTP/1.1 500 Internal Server Error", {},
                        "broken " + std::to_string(timesAsked));
    });
    DownloadPolicy policy = FastPolicy();
    policy.backOffBase = 40ms;
    policy.backOffCap = 100ms;
    Answers answers;
    DownloadEngine engine(policy);
    engine.Want(server.Url("/1.html"), DownloadPriority::kQueued, answers.For("/1.html"));
    ASSERT_TRUE(answers.WaitFor(1));
    const DownloadAnswer answer = answers.Of("/1.html").front();
    EXPECT_EQ(answer.failure.kind, FetchFailureKind::kHttpStatus);
    EXPECT_EQ(answer.failure.httpStatus, 500);
    EXPECT_EQ(answer.page, "broken 4");  // the last try's
    const std::vector<CountingServer::Served> served = server.Requests();
    ASSERT_EQ(served.size(), 4u);
    EXPECT_GE(served[1].at - served[0].at, 40ms);
    EXPECT_GE(served[2].at - served[1].at, 80ms);
    EXPECT_GE(served[3].at - served[2].at, 100ms);  // the cap
}

// The pause callback records the host and the last failure. Five 502s in a row trigger it once.
// After 200ms more, there are still five requests and one answer, so /2.html is held, neither
// fetched nor failed. Once the server is healthy, Resume lets it through.
TEST(DownloadEngineTest, FiveFailuresInARowPauseTheHostUntilResume) {
    std::atomic<bool> healthy = false;
    CountingServer server([&](const std::string& path, int) {
        return healthy ? Page("page " + path) : Response("HTTP/1.1 502 Bad Gateway", {}, "down");
    });
    DownloadPolicy policy = FastPolicy();
    policy.connectionsPerHost = 1;
    std::mutex mutex;
    std::vector<std::pair<std::string, FetchFailure>> pauses;
    Answers answers;
    DownloadEngine engine(policy, [&](const std::string& host, const FetchFailure& last) {
        const std::lock_guard lock(mutex);
        pauses.emplace_back(host, last);
    });
    // Four tries for the first page, then the second's first: five in a row.
    engine.Want(server.Url("/1.html"), DownloadPriority::kQueued, answers.For("/1.html"));
    ASSERT_TRUE(answers.WaitFor(1));
    EXPECT_EQ(answers.Of("/1.html").front().failure.httpStatus, 502);
    engine.Want(server.Url("/2.html"), DownloadPriority::kQueued, answers.For("/2.html"));
    ASSERT_TRUE(Eventually([&] {
        const std::lock_guard lock(mutex);
        return !pauses.empty();
    }));
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(server.Requests().size(), 5u);
    {
        const std::lock_guard lock(mutex);
        ASSERT_EQ(pauses.size(), 1u);
        EXPECT_EQ(pauses[0].first, server.Host());
        EXPECT_EQ(pauses[0].second.httpStatus, 502);
    }
    EXPECT_EQ(answers.Count(), 1u);

    healthy = true;
    engine.Resume();
    ASSERT_TRUE(answers.WaitFor(2));
    EXPECT_EQ(answers.Of("/2.html").front().page, "page /2.html");
}

// /1.html fails three times and succeeds on its fourth try. /2.html then fails all four of its
// tries. The run never reaches five failures in a row, so the callback never fires, and /2.html is
// answered with its last failure after four requests.
TEST(DownloadEngineTest, APageThatArrivesStartsTheCountOfFailuresAgain) {
    // Three failures and a page, then four failures: never five in a row.
    CountingServer server([](const std::string& path, int timesAsked) {
        return path == "/1.html" && timesAsked == 4
                   ? Page("page")
                   : Response("HTTP/1.1 500 Internal Server Error", {}, "down");
    });
    std::atomic<int> pauses = 0;
    Answers answers;
    DownloadEngine engine(FastPolicy(), [&](const std::string&, const FetchFailure&) { ++pauses; });
    engine.Want(server.Url("/1.html"), DownloadPriority::kQueued, answers.For("/1.html"));
    ASSERT_TRUE(answers.WaitFor(1));
    EXPECT_EQ(answers.Of("/1.html").front().page, "page");
    engine.Want(server.Url("/2.html"), DownloadPriority::kQueued, answers.For("/2.html"));
    ASSERT_TRUE(answers.WaitFor(2));
    EXPECT_EQ(answers.Of("/2.html").front().failure.httpStatus, 500);
    EXPECT_EQ(server.Count("/2.html"), 4);
    EXPECT_EQ(pauses, 0);
}

// With a 60ms gap and four connections, consecutive requests to the host are still at least 50ms
// apart. 50 rather than 60 allows for timing noise.
TEST(DownloadEngineTest, TheGapBetweenRequestsHoldsWhateverTheConnections) {
    CountingServer server([](const std::string& path, int) { return Page(path); });
    DownloadPolicy policy = FastPolicy();
    policy.connectionsPerHost = 4;
    policy.gap = 60ms;
    Answers answers;
    DownloadEngine engine(policy);
    for (int i = 0; i < 6; ++i) {
        const std::string path = "/" + std::to_string(i) + ".html";
        engine.Want(server.Url(path), DownloadPriority::kQueued, answers.For(path));
    }
    ASSERT_TRUE(answers.WaitFor(6));
    const std::vector<CountingServer::Served> served = server.Requests();
    ASSERT_EQ(served.size(), 6u);
    for (size_t i = 1; i < served.size(); ++i) {
        // The server notes a request a little after it leaves; a few milliseconds either way.
        EXPECT_GE(served[i].at - served[i - 1].at, 50ms) << i;
    }
}

// failuresBeforePause is 1. The first host's only request stalls forever, and the second host
// pauses at its first 500 with its page waiting. Stop answers both as stopped with no failure. A
// Want after Stop is answered stopped at once, without any request reaching the server.
TEST(DownloadEngineTest, StopAnswersEveryWaitingRequestAsStopped) {
    CountingServer server([](const std::string& path, int) {
        return path == "/stalls.html" ? std::string() : Response("HTTP/1.1 500 Oops", {}, "");
    });
    CountingServer other(
        [](const std::string&, int) { return Response("HTTP/1.1 500 Oops", {}, ""); });
    DownloadPolicy policy = FastPolicy();
    policy.failuresBeforePause = 1;
    Answers answers;
    DownloadEngine engine(policy);
    engine.Want(server.Url("/stalls.html"), DownloadPriority::kQueued, answers.For("stalls"));
    ASSERT_TRUE(Eventually([&] { return server.Count("/stalls.html") == 1; }));
    // A second host pauses at its first failure, its page waiting.
    engine.Want(other.Url("/1.html"), DownloadPriority::kQueued, answers.For("paused"));
    ASSERT_TRUE(Eventually([&] { return other.Count("/1.html") == 1; }));

    engine.Stop();
    ASSERT_TRUE(answers.WaitFor(2));
    engine.Want(server.Url("/later.html"), DownloadPriority::kUrgent, answers.For("later"));
    ASSERT_TRUE(answers.WaitFor(3));
    for (const char* waiter : {"stalls", "paused", "later"}) {
        ASSERT_EQ(answers.Of(waiter).size(), 1u) << waiter;
        EXPECT_TRUE(answers.Of(waiter).front().stopped) << waiter;
        EXPECT_FALSE(answers.Of(waiter).front().failure.Failed()) << waiter;
    }
    EXPECT_EQ(server.Count("/later.html"), 0);
}

// Every reply stalls, so with two connections only two requests ever arrive. Destroying the engine
// answers all five as stopped before the destructor returns. A count still at five after a further
// 100ms shows no waiter ran afterwards.
TEST(DownloadEngineTest, DestroyingTheEngineCutsItsTransfersAndCallsNoWaiterAfter) {
    CountingServer server([](const std::string&, int) { return std::string(); });
    Answers answers;
    {
        DownloadPolicy policy = FastPolicy();
        policy.connectionsPerHost = 2;
        DownloadEngine engine(policy);
        for (int i = 0; i < 5; ++i) {
            const std::string path = "/" + std::to_string(i) + ".html";
            engine.Want(server.Url(path), DownloadPriority::kQueued, answers.For(path));
        }
        ASSERT_TRUE(Eventually([&] { return server.Requests().size() == 2; }));
    }
    EXPECT_EQ(answers.Count(), 5u);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(answers.Count(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(answers.Of("/" + std::to_string(i) + ".html").front().stopped);
    }
}

}  // namespace
}  // namespace moying
