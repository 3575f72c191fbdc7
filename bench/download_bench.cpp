// A whole book downloaded from the demo site, started on loopback with every answer held back
// 50 ms, as a slow novel site answers: the first 3,000 chapters of its long book (or
// MOYING_BENCH_CHAPTERS of them, for a quick run). With the answers that slow, a download is
// bound by how many requests are out at once, so each time is set against its floor, the
// chapters times 50 ms over the connections used:
//   BM_Engine2Connections   the download engine with its default policy (2 connections): every
//                           page fetched, its text cut and the texts joined in chapter order;
//                           floor 150 s / 2 at 3,000 chapters; target 1.15 times the floor
//   BM_Engine4Connections   the same with 4 connections; floor 150 s / 4
//   BM_SequentialPacking    PackChapters, one chapter after another, for the record: against its
//                           own floor (150 s) and against the 2-connection download of this run
// Each reports seconds, floor_s and ratio; the site's log gives the most connections it had open
// at once (site_connections), which must not exceed the policy's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "demo_site_process.h"
#include "reader/chapter_index.h"
#include "reader/chapter_text.h"
#include "reader/pack_book.h"
#include "web/download_engine.h"
#include "web/resolve_address.h"
#include "web/web_fetch.h"

namespace {

using Clock = std::chrono::steady_clock;
using moying::bench::DemoSiteProcess;

constexpr int kDelayMs = 50;
constexpr int kFullBook = 3000;
constexpr double kEngineTarget = 1.15;

// The chapters to download: MOYING_BENCH_CHAPTERS, or 3,000.
int ChapterCount() {
    const char* chosen = std::getenv("MOYING_BENCH_CHAPTERS");
    if (chosen == nullptr || *chosen == '\0') {
        return kFullBook;
    }
    return std::max(1, std::atoi(chosen));
}

// The site's first book with at least count chapters, or 0.
int LongBook(int count) {
    for (const moying::bench::DemoBookListing& book : moying::bench::ListDemoBooks()) {
        if (book.chapters >= count) {
            return book.id;
        }
    }
    return 0;
}

std::string IndexPath(int book) {
    return "/book/" + std::to_string(book) + "/";
}

// The first count chapter links of the book, read from its index page on a site of their own,
// so that the connection which fetched them is gone before any download is measured.
std::vector<moying::ChapterLink> BookChapters(int book, int count) {
    DemoSiteProcess site({"--quiet"});
    if (site.Base().empty()) {
        return {};
    }
    std::vector<moying::ChapterLink> links = moying::ChapterLinks(
        moying::CutChapterIndex(moying::WebFetch(site.Base() + IndexPath(book))));
    if (static_cast<int>(links.size()) < count) {
        return {};
    }
    links.resize(static_cast<size_t>(count));
    return links;
}

// The book to download, with its chapter links; the same for every benchmark of the run.
struct Download {
    int book = 0;
    std::vector<moying::ChapterLink> chapters;
    std::string error;  // why there is nothing to download
};

const Download& TheDownload() {
    static const Download download = [] {
        Download made;
        const int count = ChapterCount();
        made.book = LongBook(count);
        if (made.book == 0) {
            made.error = "the demo site has no book of " + std::to_string(count) + " chapters";
            return made;
        }
        made.chapters = BookChapters(made.book, count);
        if (made.chapters.empty()) {
            made.error = "the long book's index did not list its chapters";
        }
        return made;
    }();
    return download;
}

// The chapters' addresses on the site at base.
std::vector<moying::PackChapter> ChaptersAt(const std::string& base, const Download& download) {
    const moying::Text index = base + IndexPath(download.book);
    std::vector<moying::PackChapter> chapters;
    chapters.reserve(download.chapters.size());
    for (const moying::ChapterLink& link : download.chapters) {
        chapters.push_back({link.name, moying::ResolveAddress(index, link.address), link.address});
    }
    return chapters;
}

// A slow site of its own for one benchmark, so that its log counts that benchmark's connections
// alone.
DemoSiteProcess SlowSite() {
    return DemoSiteProcess({"--delay-ms", std::to_string(kDelayMs)});
}

double FloorSeconds(int chapters, int connections) {
    return chapters * (kDelayMs / 1000.0) / connections;
}

// The pages as the engine answers them, taken in chapter order by another thread.
class Arrivals {
public:
    explicit Arrivals(size_t count) : pages_(count), arrived_(count, false) {}

    void Put(size_t chapter, const moying::DownloadAnswer& answer) {
        {
            const std::lock_guard lock(mutex_);
            pages_[chapter] = answer.stopped ? moying::Text() : answer.page;
            arrived_[chapter] = true;
        }
        changed_.notify_all();
    }

    moying::Text Take(size_t chapter) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return arrived_[chapter]; });
        return std::move(pages_[chapter]);
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<moying::Text> pages_;
    std::vector<bool> arrived_;
};

struct Downloaded {
    double seconds = 0;
    size_t bytes = 0;
    int failed = 0;  // chapters without text
};

// Every chapter through an engine of that many connections, each page's text cut as it comes
// and joined in chapter order, as the book's file lays them out.
Downloaded DownloadWithEngine(const std::vector<moying::PackChapter>& chapters, int connections) {
    static const moying::Text kSeparator = "\r\n\r\n";
    moying::DownloadPolicy policy;
    policy.connectionsPerHost = connections;
    Arrivals arrivals(chapters.size());
    Downloaded result;
    const Clock::time_point begin = Clock::now();
    {
        moying::DownloadEngine engine(policy);
        for (size_t i = 0; i < chapters.size(); ++i) {
            engine.Want(
                chapters[i].address, moying::DownloadPriority::kQueued,
                [&arrivals, i](const moying::DownloadAnswer& answer) { arrivals.Put(i, answer); });
        }
        moying::Text book;
        for (size_t i = 0; i < chapters.size(); ++i) {
            const moying::Text text = moying::ChapterTextOf(arrivals.Take(i));
            if (text.empty()) {
                ++result.failed;
            }
            book += chapters[i].name;
            book += kSeparator;
            book += text;
            book += kSeparator;
        }
        result.seconds = std::chrono::duration<double>(Clock::now() - begin).count();
        result.bytes = book.size();
        benchmark::DoNotOptimize(book.data());
    }
    return result;
}

void ReportAgainstFloor(benchmark::State& state, double seconds, double floor) {
    state.counters["seconds"] = seconds;
    state.counters["floor_s"] = floor;
    state.counters["ratio"] = seconds / floor;
}

void ReportTarget(benchmark::State& state, double ratio, double target) {
    const bool held = ratio <= target;
    state.counters["target"] = target;
    state.counters["target_held"] = held ? 1 : 0;
    state.SetLabel(held ? "target held" : "target MISSED");
}

// The chapters of the book at a fresh slow site, or nothing once the benchmark is skipped
// because the book or the site could not be had.
std::optional<std::vector<moying::PackChapter>> ChaptersOrSkip(benchmark::State& state,
                                                               const DemoSiteProcess& site) {
    const Download& download = TheDownload();
    if (!download.error.empty()) {
        state.SkipWithError(download.error.c_str());
        return std::nullopt;
    }
    if (site.Base().empty()) {
        state.SkipWithError("the demo site did not start");
        return std::nullopt;
    }
    return ChaptersAt(site.Base(), download);
}

// The 2-connection download's time in this run, for the sequential packing's ratio.
std::optional<double>& TwoConnectionSeconds() {
    static std::optional<double> seconds;
    return seconds;
}

void BM_Engine(benchmark::State& state, int connections) {
    DemoSiteProcess site = SlowSite();
    const std::optional<std::vector<moying::PackChapter>> found = ChaptersOrSkip(state, site);
    if (!found) {
        return;
    }
    const std::vector<moying::PackChapter>& chapters = *found;
    Downloaded result;
    for (auto _ : state) {
        result = DownloadWithEngine(chapters, connections);
        state.SetIterationTime(result.seconds);
    }
    const double floor = FloorSeconds(static_cast<int>(chapters.size()), connections);
    ReportAgainstFloor(state, result.seconds, floor);
    ReportTarget(state, result.seconds / floor, kEngineTarget);
    state.counters["chapters"] = static_cast<double>(chapters.size());
    state.counters["failed"] = result.failed;
    state.counters["book_MB"] = static_cast<double>(result.bytes) / 1e6;
    state.counters["site_connections"] = site.Stop();
    if (connections == 2) {
        TwoConnectionSeconds() = result.seconds;
    }
}

void BM_Engine2Connections(benchmark::State& state) {
    BM_Engine(state, 2);
}
BENCHMARK(BM_Engine2Connections)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_Engine4Connections(benchmark::State& state) {
    BM_Engine(state, 4);
}
BENCHMARK(BM_Engine4Connections)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_SequentialPacking(benchmark::State& state) {
    DemoSiteProcess site = SlowSite();
    const std::optional<std::vector<moying::PackChapter>> found = ChaptersOrSkip(state, site);
    if (!found) {
        return;
    }
    const std::vector<moying::PackChapter>& chapters = *found;
    double seconds = 0;
    moying::PackedBook book;
    for (auto _ : state) {
        const Clock::time_point begin = Clock::now();
        book = moying::PackChapters(
            chapters, [](const moying::PackChapter&, const moying::Text&, int) { return true; });
        seconds = std::chrono::duration<double>(Clock::now() - begin).count();
        state.SetIterationTime(seconds);
    }
    ReportAgainstFloor(state, seconds, FloorSeconds(static_cast<int>(chapters.size()), 1));
    if (TwoConnectionSeconds()) {
        state.counters["over_2_connections"] = seconds / *TwoConnectionSeconds();
    }
    state.counters["chapters"] = static_cast<double>(chapters.size());
    state.counters["failed"] = book.failed;
    state.counters["book_MB"] = static_cast<double>(book.bytes.size()) / 1e6;
    state.counters["site_connections"] = site.Stop();
}
BENCHMARK(BM_SequentialPacking)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
