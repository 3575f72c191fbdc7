// What the library saves the reader, each measured against the work it stands in for within the
// same run (the machine is shared, so the two sides alternate and only their ratio is reported):
//   BM_CachedChapter        a chapter shown from the cache against the same chapter from a site
//                           that answers in 50 ms; target: a tenth of the site's time at most
//   BM_ShelfBookOpens       a 10,000-chapter shelf book opened at its saved chapter from the
//                           library against its list and that chapter from the 50 ms site with
//                           an empty library; target: half at most
//   BM_PackingCaches3000    packing 3,000 chapters from a fast site while the cache keeps them
//                           (until the store worker has written the last) against packing
//                           without a library; target: 1.1 times at most
// Each reports its ratio, the target and target_held (1 or 0), also given as the label.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "library/library_store.h"
#include "library/store_worker.h"
#include "reader/chapter_index.h"
#include "reader/chapter_text.h"
#include "reader/pack_book.h"
#include "reader/reader_window.h"
#include "reader/reading_library.h"
#include "reader_timing.h"
#include "runtime/gui_runtime.h"
#include "runtime/worker.h"
#include "state/globals.h"
#include "text/code_page.h"

namespace {

using moying::bench::Median;
using moying::bench::ReportRatio;
using moying::bench::StartOffscreenGui;
using moying::bench::TemporaryLibrary;

using moying::bench::RunUntil;
using moying::bench::SecondsUntilShown;
using moying::bench::SettleWorkers;

using Clock = std::chrono::steady_clock;
using moying::ReaderWindow;
using moying::StoreWorker;

constexpr auto kSlowAnswer = std::chrono::milliseconds(50);

// About 6 KB of GBK text in paragraphs, as a chapter page carries it.
std::string ChapterPage(int number) {
    std::string content;
    while (content.size() < 6000) {
        content += "<p>" +
                   moying::Utf8ToGbk("第" + std::to_string(number) +
                                     "章里的一段文字，讲的是山中的风和雨。") +
                   "</p></br>";
    }
    return "<html><head><title>x</title></head><body><div id=\"content\">" + content +
           "</div><div>footer</div></body></html>";
}

std::string ChapterLink(int number) {
    return std::to_string(number) + ".html";
}

std::string ChapterName(int number) {
    return moying::Utf8ToGbk("第" + std::to_string(number) + "章");
}

// The index page listing every chapter after "正文".
std::string IndexPage(int chapters) {
    std::string page = "<html><body><dl><dt>" + moying::Utf8ToGbk("正文") + "</dt>\r\n";
    for (int i = 1; i <= chapters; ++i) {
        page += "<dd><a href=\"" + ChapterLink(i) + "\">" + ChapterName(i) + "</a></dd>\r\n";
    }
    return page + "</dl></body></html>";
}

// A book of that many chapters at /book/, every answer given after delay.
class LoopbackBookSite {
public:
    LoopbackBookSite(int chapters, std::chrono::milliseconds delay) : index_(IndexPage(chapters)) {
        server_.Get("/book/", [this, delay](const httplib::Request&, httplib::Response& response) {
            std::this_thread::sleep_for(delay);
            response.set_content(index_, "text/html");
        });
        server_.Get(R"(/book/(\d+)\.html)", [delay](const httplib::Request& request,
                                                    httplib::Response& response) {
            std::this_thread::sleep_for(delay);
            response.set_content(ChapterPage(std::stoi(request.matches[1].str())), "text/html");
        });
        server_.set_tcp_nodelay(true);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // stop() does nothing to a server that has not begun to listen.
        while (!server_.is_running()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ~LoopbackBookSite() {
        server_.stop();
        thread_.join();
    }
    std::string IndexAddress() const {
        return "http://127.0.0.1:" + std::to_string(port_) + "/book/";
    }

private:
    std::string index_;
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

double CpuSeconds(clockid_t clock) {
    timespec time{};
    clock_gettime(clock, &time);
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) / 1e9;
}

// The store worker once it had run everything posted before: when, and the CPU time its thread
// had used by then.
struct Drained {
    Clock::time_point at;
    double storeCpuSeconds = 0;
};

Drained DrainedAt(StoreWorker& library) {
    std::atomic<bool> drained = false;
    Drained answer;
    library.Post([&](moying::LibraryStore&) {
        answer = {Clock::now(), CpuSeconds(CLOCK_THREAD_CPUTIME_ID)};
        drained.store(true);
    });
    RunUntil([&] { return drained.load(); });
    return answer;
}

// Opens the book at indexAddress as the search window does; resumeAt (a chapter number) stands
// for a place the person left it at.
void OpenBook(ReaderWindow& reader, const std::string& indexAddress,
              std::optional<int> resumeAt = std::nullopt, qint64 offset = 0) {
    reader.ShowBook(moying::Utf8ToGbk("长书"), moying::Utf8ToGbk("资源站1"));
    if (resumeAt) {
        reader.SetResumePlace(ChapterLink(*resumeAt), offset);
    }
    moying::BookIndexUrl.Set(indexAddress);
    moying::StartLoadChapterIndex(reader);
}

// Opens the book and waits until its first chapter shows and every load has ended.
void OpenAndSettle(ReaderWindow& reader, const std::string& indexAddress) {
    SecondsUntilShown(reader, 0, [&] { OpenBook(reader, indexAddress); });
    SettleWorkers();
}

double Sum(const std::vector<double>& values) {
    double sum = 0;
    for (const double value : values) {
        sum += value;
    }
    return sum;
}

void BM_CachedChapter(benchmark::State& state) {
    StartOffscreenGui("library_bench");
    constexpr int kBookChapters = 200;
    constexpr int kRead = 100;
    LoopbackBookSite site(kBookChapters, kSlowAnswer);
    const std::string address = site.IndexAddress();
    TemporaryLibrary library;
    ReaderWindow cached(nullptr, library.get());
    ReaderWindow fetched(nullptr, nullptr);
    OpenAndSettle(cached, address);
    OpenAndSettle(fetched, address);
    // The cache holds the chapters read as the reader would have kept them once shown.
    for (int number = 2; number <= kRead + 1; ++number) {
        moying::RememberChapter(library.get(), address, ChapterLink(number),
                                moying::ChapterTextOf(ChapterPage(number)), nullptr);
    }
    DrainedAt(*library.get());

    std::vector<double> fromCache;
    std::vector<double> fromSite;
    for (auto _ : state) {
        fromCache.clear();
        fromSite.clear();
        // Chapter by chapter, the site's reader then the cache's, as a double-click opens it.
        for (int chapter = 1; chapter <= kRead; ++chapter) {
            for (ReaderWindow* reader : {&fetched, &cached}) {
                reader->SelectChapter(chapter);
                const double seconds = SecondsUntilShown(
                    *reader, chapter, [reader] { moying::OpenSelectedChapter(*reader); });
                (reader == &cached ? fromCache : fromSite).push_back(seconds);
            }
        }
    }
    SettleWorkers();
    state.counters["cached_ms_median"] = Median(fromCache) * 1e3;
    state.counters["site_ms_median"] = Median(fromSite) * 1e3;
    state.counters["chapters"] = kRead;
    ReportRatio(state, Sum(fromCache) / Sum(fromSite), 0.1);
}
BENCHMARK(BM_CachedChapter)->Iterations(1)->Unit(benchmark::kSecond);

void BM_ShelfBookOpens(benchmark::State& state) {
    StartOffscreenGui("library_bench");
    constexpr int kBookChapters = 10'000;
    constexpr int kSavedChapter = 7'500;  // a number; its index is one less
    constexpr qint64 kSavedOffset = 1'000;
    constexpr int kRounds = 5;
    LoopbackBookSite site(kBookChapters, kSlowAnswer);
    const std::string address = site.IndexAddress();

    // The shelf as the reader leaves it: the book's list, the place read and that chapter kept.
    TemporaryLibrary shelf;
    moying::StoredIndex index{moying::Utf8ToGbk("长书"), {}, moying::Utf8ToGbk("资源站1"), {}};
    for (int number = 1; number <= kBookChapters; ++number) {
        index.chapters.push_back({ChapterName(number), ChapterLink(number)});
    }
    moying::RememberIndex(shelf.get(), index, address, nullptr, nullptr);
    moying::RememberChapter(shelf.get(), address, ChapterLink(kSavedChapter),
                            moying::ChapterTextOf(ChapterPage(kSavedChapter)), nullptr);
    ReaderWindow shelfReader(nullptr, shelf.get());

    std::vector<double> fromShelf;
    std::vector<double> fromSite;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            // The place read moves as the book is read: each round starts from the same one.
            moying::RememberPlace(shelf.get(), address, {ChapterLink(kSavedChapter), kSavedOffset},
                                  nullptr);
            DrainedAt(*shelf.get());
            fromShelf.push_back(SecondsUntilShown(shelfReader, kSavedChapter - 1,
                                                  [&] { OpenBook(shelfReader, address); }));
            if (shelfReader.ChapterCount() != kBookChapters) {
                state.SkipWithError("the shelf book showed without its list");
                return;
            }
            // The site's list comes later and replaces the kept one; not measured.
            SettleWorkers();

            TemporaryLibrary empty;
            {
                ReaderWindow siteReader(nullptr, empty.get());
                fromSite.push_back(SecondsUntilShown(siteReader, kSavedChapter - 1, [&] {
                    OpenBook(siteReader, address, kSavedChapter, kSavedOffset);
                }));
                SettleWorkers();
            }
        }
    }
    state.counters["shelf_ms_median"] = Median(fromShelf) * 1e3;
    state.counters["site_ms_median"] = Median(fromSite) * 1e3;
    ReportRatio(state, Median(fromShelf) / Median(fromSite), 0.5);
}
BENCHMARK(BM_ShelfBookOpens)->Iterations(1)->Unit(benchmark::kSecond);

struct PackTimes {
    double seconds = 0;          // from "打包" until the book is written and its chapters kept
    double keptLater = 0;        // of which, after the book was written: the store catching up
    double cpuSeconds = 0;       // used by the whole process meanwhile, the site's threads too
    double storeCpuSeconds = 0;  // used by the store worker's thread
    double guiCpuSeconds = 0;    // used by the GUI thread, which lays out the growing book
};

PackTimes TimePacking(const std::string& address, StoreWorker* library) {
    ReaderWindow reader(nullptr, library);
    OpenAndSettle(reader, address);
    const Drained before = library != nullptr ? DrainedAt(*library) : Drained();
    const double cpuBefore = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const double guiBefore = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    const Clock::time_point begin = Clock::now();
    moying::PackBook(reader);
    RunUntil([&] { return !reader.IsPacking(); });
    const Clock::time_point written = Clock::now();
    const Drained after = library != nullptr ? DrainedAt(*library) : Drained{written, 0};
    const double cpu = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpuBefore;
    const double gui = CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - guiBefore;
    SettleWorkers();
    return {std::chrono::duration<double>(after.at - begin).count(),
            std::chrono::duration<double>(after.at - written).count(), cpu,
            after.storeCpuSeconds - before.storeCpuSeconds, gui};
}

void BM_PackingCaches3000(benchmark::State& state) {
    StartOffscreenGui("library_bench");
    constexpr int kBookChapters = 3'000;
    constexpr int kRounds = 5;
    LoopbackBookSite site(kBookChapters, std::chrono::milliseconds(0));
    const std::string address = site.IndexAddress();
    std::vector<PackTimes> caching;
    std::vector<PackTimes> plain;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            // A fresh library each time: the book's chapters go into an empty cache.
            TemporaryLibrary library;
            caching.push_back(TimePacking(address, library.get()));
            plain.push_back(TimePacking(address, nullptr));
        }
    }
    auto median = [](const std::vector<PackTimes>& rounds, double PackTimes::*part) {
        std::vector<double> values;
        for (const PackTimes& round : rounds) {
            values.push_back(round.*part);
        }
        return Median(values);
    };
    state.counters["caching_s_median"] = median(caching, &PackTimes::seconds);
    state.counters["plain_s_median"] = median(plain, &PackTimes::seconds);
    state.counters["kept_after_written_ms"] = median(caching, &PackTimes::keptLater) * 1e3;
    state.counters["caching_cpu_s"] = median(caching, &PackTimes::cpuSeconds);
    state.counters["plain_cpu_s"] = median(plain, &PackTimes::cpuSeconds);
    state.counters["store_cpu_s"] = median(caching, &PackTimes::storeCpuSeconds);
    state.counters["caching_gui_cpu_s"] = median(caching, &PackTimes::guiCpuSeconds);
    state.counters["plain_gui_cpu_s"] = median(plain, &PackTimes::guiCpuSeconds);
    ReportRatio(state, median(caching, &PackTimes::seconds) / median(plain, &PackTimes::seconds),
                1.1);
}
BENCHMARK(BM_PackingCaches3000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
