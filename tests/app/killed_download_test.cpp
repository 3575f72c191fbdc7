// The whole program killed while it downloads a book into the chapter cache: started again on
// the same home, 全部缓存 fetches only what the first run had not kept. The program runs in
// children that are this test program itself; the test kills the first with SIGKILL, so
// nothing of the program's own ending runs, and counts at its book site the requests of every
// chapter over both runs.
#include <gtest/gtest.h>

#include <QPushButton>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/program_child.h"
#include "app/program_driver.h"
#include "app/test_site.h"
#include "gbk.h"
#include "library/sqlite_handles.h"
#include "reader/book_site.h"
#include "reader/reader_window.h"
#include "runtime/worker.h"
#include "web/download_policy.h"

namespace moying::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Set in the environment of a child: which run it is, and the test site's address.
constexpr char kRunVariable[] = "MOYING_KILLED_DOWNLOAD_RUN";
constexpr char kSiteVariable[] = "MOYING_KILLED_DOWNLOAD_SITE";
constexpr char kFirstRun[] = "first";
constexpr char kSecondRun[] = "second";

// What a child says, on lines of their own: that it pressed 全部缓存, and the status bar's text
// once the caching is over.
constexpr char kCachingLine[] = "caching the book";
constexpr char kCachedPrefix[] = "caching over: ";

constexpr char kIndexPath[] = "/book/1/";
constexpr int kChapters = 300;
// The cache keeps downloaded chapters this many to a write; what came since the last write is
// lost with the process, and so are the chapters in flight.
constexpr int kChaptersPerWrite = 32;
const int kConnections = DownloadPolicy{}.connectionsPerHost;
// The first run is killed while the chapters from this one on are in flight: the site holds
// their replies, one for each connection, so that the kill falls at the same point of the
// download however slowly the test runs, past a write of the cache and before the next.
constexpr int kFirstHeld = 62;

std::string ChapterPath(int chapter) {
    return kIndexPath + std::to_string(chapter) + ".html";
}

// ---- The child: the program with a driver in its event loop. ----

// The reader shows a chapter and nothing more is on its way.
bool ReaderSettled() {
    ReaderWindow* reader = Reader();
    return reader != nullptr && reader->isVisible() && LastChapterShown() >= 0 &&
           reader->ShownChapter() >= 0 && RunningWorkerCount() == 0;
}

DriverStep PressCacheButtonStep() {
    return {"press 全部缓存", [] {
                if (!ReaderSettled()) {
                    return false;
                }
                Find<QPushButton>(*Reader(), "按钮3")->click();
                std::fprintf(stderr, "%s\n", kCachingLine);
                std::fflush(stderr);
                return true;
            }};
}

DriverStep ReportCachedStep() {
    return {"report the end of the caching", [] {
                ReaderWindow* reader = Reader();
                if (reader->IsCaching()) {
                    return false;
                }
                std::fprintf(stderr, "%s%s\n", kCachedPrefix,
                             reader->StatusText().toUtf8().constData());
                std::fflush(stderr);
                return true;
            }};
}

// First run: search, open the book found and cache it whole, until killed.
std::vector<DriverStep> FirstSteps() {
    std::vector<DriverStep> steps = SearchAndOpenSteps(QStringLiteral("斗罗"));
    steps.push_back(PressCacheButtonStep());
    return steps;
}

// Second run: open the book from the shelf and cache it whole.
std::vector<DriverStep> SecondSteps() {
    return {OpenShelfBookStep(), PressCacheButtonStep(), ReportCachedStep()};
}

[[noreturn]] void RunChild(const std::string& run) {
    const char* site = std::getenv(kSiteVariable);
    RunDrivenProgram(run == kFirstRun ? FirstSteps() : SecondSteps(), site != nullptr ? site : "");
}

// ---- The parent: starts the children, counts their requests and kills the first. ----

std::vector<std::string> ChildVariables(const char* run, const std::string& site) {
    return {std::string(kRunVariable) + "=" + run, std::string(kSiteVariable) + "=" + site};
}

// The cached chapters of the library's one book: link and text.
std::map<std::string, std::string> CachedChapters() {
    std::map<std::string, std::string> cached;
    const SqliteDatabase db = OpenLibraryToRead();
    if (db == nullptr) {
        return cached;
    }
    SqliteStatement query(db.get(), "SELECT link, text FROM cached_chapters");
    while (query.ok() && query.Step() == SQLITE_ROW) {
        cached.emplace(query.ColumnBytes(0), query.ColumnBytes(1));
    }
    return cached;
}

// How many requests of chapter pages the site has had.
int ChapterRequests(const BookSite& site) {
    int count = 0;
    for (const std::string& path : site.Requests()) {
        count += path != kIndexPath && path.starts_with(kIndexPath) ? 1 : 0;
    }
    return count;
}

// Waits until done answers true; false when it still does not after timeout.
template <typename Condition>
bool WaitUntil(Condition done, std::chrono::milliseconds timeout) {
    const Clock::time_point end = Clock::now() + timeout;
    while (!done()) {
        if (Clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

TEST(KilledDownloadTest, StartedAgainItFetchesOnlyTheChaptersNotYetCached) {
    if (const char* run = std::getenv(kRunVariable); run != nullptr) {
        RunChild(run);
    }
    TestSite site;
    BookSite books;
    ServeGbkBook(books, kIndexPath, NumberedChapters(kChapters));
    // Pages that take a moment, as a distant site's do.
    books.DelayReplies(10ms);
    const auto heldRequested = [&books] {
        for (int chapter = kFirstHeld; chapter < kFirstHeld + kConnections; ++chapter) {
            if (books.RequestCount(ChapterPath(chapter)) == 0) {
                return false;
            }
        }
        return true;
    };
    for (int chapter = kFirstHeld; chapter < kFirstHeld + kConnections; ++chapter) {
        books.Hold(ChapterPath(chapter));
    }
    site.SetSearchPage(Gbk("斗罗"), OneBookSearchPage(books.Base() + kIndexPath));

    std::map<std::string, std::string> cachedAtKill;
    {
        ProgramChild first(ChildVariables(kFirstRun, site.Base()));
        ASSERT_TRUE(first.Started());
        ASSERT_TRUE(first.WaitForLine(kCachingLine, 30s)) << first.Log();
        // Killed once the cache holds a write of the download and the held chapters are on
        // their way.
        ASSERT_TRUE(WaitUntil(
            [&] {
                return heldRequested() &&
                       static_cast<int>(CachedChapters().size()) >= kChaptersPerWrite;
            },
            40s))
            << ChapterRequests(books) << " chapter requests, " << CachedChapters().size()
            << " chapters cached\n"
            << first.Log();
        ASSERT_TRUE(first.Kill()) << first.Log();
        cachedAtKill = CachedChapters();
    }
    books.Release();
    const int requestedAtKill = ChapterRequests(books);

    // The waits together stay within the test's time-out, so that a run too slow says where.
    ProgramChild second(ChildVariables(kSecondRun, site.Base()));
    ASSERT_TRUE(second.Started());
    const std::optional<std::string> status = second.WaitForLine(kCachedPrefix, 45s);
    ASSERT_TRUE(status) << second.Log();
    const int missing = kChapters - static_cast<int>(cachedAtKill.size());
    EXPECT_EQ(*status, "缓存完成：" + std::to_string(missing) + " 章");

    // Every chapter is cached now, each with its own text.
    const std::map<std::string, std::string> cached = CachedChapters();
    std::vector<std::string> notCachedRight;
    for (int chapter = 1; chapter <= kChapters; ++chapter) {
        const auto found = cached.find(ChapterPath(chapter));
        if (found == cached.end() || found->second.find(Gbk("第" + std::to_string(chapter) +
                                                            "章的正文")) == std::string::npos) {
            notCachedRight.push_back(ChapterPath(chapter));
        }
    }
    EXPECT_EQ(cached.size(), static_cast<size_t>(kChapters));
    EXPECT_TRUE(notCachedRight.empty()) << ::testing::PrintToString(notCachedRight);

    // Nothing the first run kept was fetched again; what it had in flight or not yet written
    // was, once at most.
    std::vector<std::string> neverFetched;
    std::vector<std::string> keptButFetchedAgain;
    std::vector<std::string> fetchedTwice;
    std::vector<std::string> fetchedMore;
    for (int chapter = 1; chapter <= kChapters; ++chapter) {
        const std::string path = ChapterPath(chapter);
        const int requests = books.RequestCount(path);
        if (requests == 0) {
            neverFetched.push_back(path);
        } else if (requests > 1 && cachedAtKill.contains(path)) {
            keptButFetchedAgain.push_back(path);
        } else if (requests == 2) {
            fetchedTwice.push_back(path);
        } else if (requests > 2) {
            fetchedMore.push_back(path);
        }
    }
    EXPECT_TRUE(neverFetched.empty()) << ::testing::PrintToString(neverFetched);
    EXPECT_TRUE(keptButFetchedAgain.empty()) << ::testing::PrintToString(keptButFetchedAgain);
    EXPECT_TRUE(fetchedMore.empty()) << ::testing::PrintToString(fetchedMore);
    EXPECT_LE(fetchedTwice.size(), static_cast<size_t>(kConnections + kChaptersPerWrite + 4))
        << ::testing::PrintToString(fetchedTwice);
    std::printf("%d chapter requests and %zu chapters cached at the kill; %zu fetched twice\n",
                requestedAtKill, cachedAtKill.size(), fetchedTwice.size());
    EXPECT_TRUE(second.Kill());
}

}  // namespace
}  // namespace moying::test
