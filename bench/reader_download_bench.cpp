// What downloading ahead gives a person in the reader window itself, offscreen, against the
// demo site run on loopback:
//   BM_NextChapterAfterReading  "下一章" clicked after a chapter has been shown for 2 s (time
//                               enough to fetch what comes next) until the next chapter's text
//                               is in the text box, against one answer of the site, which holds
//                               every answer back 50 ms; target: a tenth of it at most
//   BM_PackingPeakMemory        the most memory the process held while "打包" packed a book of
//                               3,000 chapters (a site that answers at once, so that pages pile
//                               up as fast as they can), against what it held before plus three
//                               times the book's file; target: 1 at most
// Each reports its ratio, the target and target_held (1 or 0), also given as the label.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "demo_site_process.h"
#include "library/library_store.h"
#include "library/store_worker.h"
#include "reader/book_file.h"
#include "reader/chapter_index.h"
#include "reader/reader_window.h"
#include "reader/reading_library.h"
#include "reader_timing.h"
#include "runtime/gui_runtime.h"
#include "runtime/qt_text.h"
#include "runtime/worker.h"
#include "state/globals.h"
#include "text/code_page.h"
#include "web/resolve_address.h"
#include "web/web_fetch.h"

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
using moying::bench::DemoSiteProcess;

constexpr int kSlowAnswerMs = 50;
constexpr int kPackedChapters = 3000;

void RunFor(std::chrono::milliseconds span) {
    const Clock::time_point until = Clock::now() + span;
    RunUntil([&] { return Clock::now() >= until; });
}

// A library of its own in a temporary folder, served by its store worker: what the reader
// The site's first book of at least count chapters, or 0.
int BookOfAtLeast(int count) {
    for (const moying::bench::DemoBookListing& book : moying::bench::ListDemoBooks()) {
        if (book.chapters >= count) {
            return book.id;
        }
    }
    return 0;
}

std::string IndexAddress(const DemoSiteProcess& site, int book) {
    return site.Base() + "/book/" + std::to_string(book) + "/";
}

// Fetching is no work of the GUI thread: this runs on a thread of its own, joined at once.
template <typename Result>
Result OffGuiThread(const std::function<Result()>& work) {
    Result result;
    std::thread([&] { result = work(); }).join();
    return result;
}

QPushButton* Button(ReaderWindow& reader, const char* captionUtf8) {
    for (QPushButton* button : reader.findChildren<QPushButton*>()) {
        if (button->text() == QString::fromUtf8(captionUtf8)) {
            return button;
        }
    }
    return nullptr;
}

void BM_NextChapterAfterReading(benchmark::State& state) {
    StartOffscreenGui("reader_download_bench");
    constexpr int kRounds = 10;
    constexpr auto kReading = std::chrono::seconds(2);
    const int book = BookOfAtLeast(kRounds + 1);
    DemoSiteProcess site({"--delay-ms", std::to_string(kSlowAnswerMs), "--quiet"});
    if (book == 0 || site.Base().empty()) {
        state.SkipWithError("the demo site did not start");
        return;
    }
    const std::string index = IndexAddress(site, book);
    TemporaryLibrary library;
    ReaderWindow reader(nullptr, library.get());

    // One answer of the site, for a chapter no one reads here.
    std::vector<double> answers;
    for (int i = 0; i < 5; ++i) {
        answers.push_back(OffGuiThread<double>([&] {
            const Clock::time_point begin = Clock::now();
            moying::WebFetch(moying::ResolveAddress(index, std::to_string(100 + i) + ".html"));
            return std::chrono::duration<double>(Clock::now() - begin).count();
        }));
    }

    std::vector<double> next;
    for (auto _ : state) {
        SecondsUntilShown(reader, 0, [&] {
            reader.ShowBook(moying::Utf8ToGbk("长书"), moying::Utf8ToGbk("资源站1"));
            moying::BookIndexUrl.Set(index);
            moying::StartLoadChapterIndex(reader);
        });
        QPushButton* nextButton = Button(reader, "下一章");
        for (int chapter = 1; chapter <= kRounds; ++chapter) {
            RunFor(kReading);
            next.push_back(SecondsUntilShown(reader, chapter, [&] { nextButton->click(); }));
        }
    }
    SettleWorkers();
    const double answer = Median(answers);
    state.counters["next_ms_median"] = Median(next) * 1e3;
    state.counters["next_ms_max"] = *std::max_element(next.begin(), next.end()) * 1e3;
    state.counters["site_answer_ms"] = answer * 1e3;
    ReportRatio(state, Median(next) / answer, 0.1);
}
BENCHMARK(BM_NextChapterAfterReading)->Iterations(1)->Unit(benchmark::kSecond);

// A kB figure of /proc/self/status ("VmRSS", "VmHWM").
double StatusKilobytes(const std::string& key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with(key + ":")) {
            return std::stod(line.substr(key.size() + 1));
        }
    }
    return 0;
}

// The book's first count chapters as its index page lists them.
moying::Book BookFromIndex(const std::string& index, int count) {
    moying::Book book;
    book.title = moying::Utf8ToGbk("长书");
    book.siteName = moying::Utf8ToGbk("资源站1");
    book.indexAddress = index;
    const std::vector<moying::ChapterLink> links = OffGuiThread<std::vector<moying::ChapterLink>>(
        [&] { return moying::ChapterLinks(moying::CutChapterIndex(moying::WebFetch(index))); });
    for (const moying::ChapterLink& link : links) {
        if (static_cast<int>(book.chapters.size()) == count) {
            break;
        }
        book.chapters.push_back(
            {link.name, link.address, moying::ResolveAddress(index, link.address)});
    }
    return book;
}

void BM_PackingPeakMemory(benchmark::State& state) {
    const QString desktop = StartOffscreenGui("reader_download_bench");
    const int id = BookOfAtLeast(kPackedChapters);
    DemoSiteProcess site({"--quiet"});
    if (id == 0 || site.Base().empty()) {
        state.SkipWithError("the demo site did not start");
        return;
    }
    TemporaryLibrary library;
    ReaderWindow reader(nullptr, library.get());
    moying::Book book = BookFromIndex(IndexAddress(site, id), kPackedChapters);
    if (static_cast<int>(book.chapters.size()) != kPackedChapters) {
        state.SkipWithError("the long book's index did not list its chapters");
        return;
    }
    const QString path = moying::BookFilePath(desktop, moying::ToQString(book.title));
    // On the shelf, as opening it from its index page puts it, the cache keeps its chapters.
    moying::StoredIndex shelved{book.title, {}, book.siteName, {}};
    for (const moying::BookChapter& chapter : book.chapters) {
        shelved.chapters.push_back({chapter.name, chapter.link});
    }
    moying::RememberIndex(library.get(), shelved, book.indexAddress, nullptr, nullptr);
    reader.ShowBook(book.title, book.siteName);
    SecondsUntilShown(reader, 0, [&] { reader.SetBookChapters(std::move(book)); });
    SettleWorkers();

    double before = 0;
    double peak = 0;
    double seconds = 0;
    for (auto _ : state) {
        before = StatusKilobytes("VmRSS");
        std::ofstream("/proc/self/clear_refs") << "5";
        const Clock::time_point begin = Clock::now();
        Button(reader, "打包")->click();
        RunUntil([&] { return !reader.IsPacking(); });
        seconds = std::chrono::duration<double>(Clock::now() - begin).count();
        SettleWorkers();
        peak = StatusKilobytes("VmHWM");
    }
    const double fileKilobytes = static_cast<double>(QFileInfo(path).size()) / 1024;
    if (fileKilobytes == 0) {
        state.SkipWithError("packing wrote no book");
        return;
    }
    state.counters["rss_before_MB"] = before / 1024;
    state.counters["peak_MB"] = peak / 1024;
    state.counters["book_file_MB"] = fileKilobytes / 1024;
    state.counters["allowed_MB"] = (before + 3 * fileKilobytes) / 1024;
    state.counters["pack_s"] = seconds;
    ReportRatio(state, peak / (before + 3 * fileKilobytes), 1.0);
}
BENCHMARK(BM_PackingPeakMemory)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
