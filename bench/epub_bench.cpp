// Packing a book as EPUB, measured against packing it as the text file in the same run:
//   BM_PackCached3000   "打包" of a book of 3,000 cached chapters (about 6 KB of GBK each) as
//                       EPUB against the same as the text file, through the reader window, the
//                       two alternating; target: the EPUB takes 2 times the text file at most
//   BM_EpubWriterHeap   the most heap the EPUB writer holds beyond what it began with while it
//                       writes a cached book of 3,000 chapters against one of 300 (the text
//                       file of 3,000, put together in memory, for comparison); target: 2 times
//                       at most, where a writer that held the book would take 10
// Each reports its ratio, the target and target_held (1 or 0), also given as the label.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "bench_support.h"
#include "library/library_store.h"
#include "library/store_worker.h"
#include "reader/book_file.h"
#include "reader/chapter_text.h"
#include "reader/epub_file.h"
#include "reader/pack_book.h"
#include "reader/pack_texts.h"
#include "reader/reader_window.h"
#include "reader/reading_library.h"
#include "reader_timing.h"
#include "runtime/gui_runtime.h"
#include "runtime/qt_text.h"
#include "text/code_page.h"

// Every allocation of the program counted: the bytes held now and the most held since a reset.
namespace {

using moying::bench::Median;
using moying::bench::ReportRatio;
using moying::bench::StartOffscreenGui;
using moying::bench::TemporaryLibrary;

std::atomic<std::int64_t> heldBytes{0};
std::atomic<std::int64_t> peakBytes{0};

void Count(void* block) {
    const auto size = static_cast<std::int64_t>(malloc_usable_size(block));
    const std::int64_t now = heldBytes.fetch_add(size, std::memory_order_relaxed) + size;
    std::int64_t peak = peakBytes.load(std::memory_order_relaxed);
    while (now > peak && !peakBytes.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}

void* Allocate(std::size_t size) {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    Count(block);
    return block;
}

void Release(void* block) noexcept {
    if (block != nullptr) {
        heldBytes.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(block)),
                            std::memory_order_relaxed);
        std::free(block);
    }
}

}  // namespace

void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
void operator delete(void* block) noexcept {
    Release(block);
}
void operator delete[](void* block) noexcept {
    Release(block);
}
void operator delete(void* block, std::size_t) noexcept {
    Release(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    Release(block);
}

namespace {

using Clock = std::chrono::steady_clock;
using moying::Book;
using moying::PackFormat;
using moying::ReaderWindow;
using moying::StoreWorker;
using moying::bench::RunUntil;
using moying::bench::SettleWorkers;

constexpr char kAddress[] = "http://127.0.0.1:9/book/";

// About 6 KB of GBK text in paragraphs, cleaned as the cache keeps it.
std::string ChapterText(int number) {
    std::string page = "<html><body><div id=\"content\">";
    for (int paragraph = 0; page.size() < 6000; ++paragraph) {
        page += "<p>" +
                moying::Utf8ToGbk("第" + std::to_string(number) + "章第" +
                                  std::to_string(paragraph + 1) +
                                  "段，讲的是山中的风和雨，还有<雨后>的竹林&溪水。") +
                "</p></br>";
    }
    return moying::ChapterTextOf(page + "</div></body></html>");
}

Book CachedBook(int chapters) {
    Book book{moying::Utf8ToGbk("长书"),
              moying::Utf8ToGbk("林晚舟"),
              moying::Utf8ToGbk("资源站1"),
              kAddress,
              {}};
    for (int number = 1; number <= chapters; ++number) {
        const std::string link = std::to_string(number) + ".html";
        book.chapters.push_back(
            {moying::Utf8ToGbk("第" + std::to_string(number) + "章"), link, kAddress + link});
    }
    return book;
}

// A library of its own in a temporary folder, the book on its shelf with every chapter cached.
class CachedLibrary : public TemporaryLibrary {
public:
    explicit CachedLibrary(const Book& book) {
        moying::StoredIndex index{book.title, book.author, book.siteName, {}};
        std::vector<moying::ChapterText> texts;
        for (size_t i = 0; i < book.chapters.size(); ++i) {
            index.chapters.push_back({book.chapters[i].name, book.chapters[i].link});
            texts.push_back({book.chapters[i].link, ChapterText(static_cast<int>(i) + 1)});
        }
        moying::RememberIndex(get(), index, book.indexAddress, nullptr, nullptr);
        moying::RememberChapters(get(), book.indexAddress, std::move(texts), nullptr);
        get()->Drain();
    }
};

// Seconds from "打包" until the book is written; nothing when it was not.
std::optional<double> SecondsToPack(ReaderWindow& reader, PackFormat format) {
    reader.SetPackFormat(format);
    const Clock::time_point begin = Clock::now();
    moying::PackBook(reader);
    RunUntil([&] { return !reader.IsPacking(); });
    const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    SettleWorkers();
    if (!reader.StatusText().startsWith(moying::Caption("下载完成"))) {
        return std::nullopt;
    }
    return seconds;
}

void BM_PackCached3000(benchmark::State& state) {
    const QString desktop = StartOffscreenGui("epub_bench");
    constexpr int kRounds = 3;
    const Book book = CachedBook(3000);
    CachedLibrary library(book);
    ReaderWindow reader(nullptr, library.get());
    reader.ShowBook(book.title, book.siteName);
    reader.SetBookChapters(book);
    SettleWorkers();

    std::vector<double> text;
    std::vector<double> epub;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            // Each goes first in turn, so that neither always finds the cache warm.
            for (const PackFormat format :
                 round % 2 == 0 ? std::vector{PackFormat::kText, PackFormat::kEpub}
                                : std::vector{PackFormat::kEpub, PackFormat::kText}) {
                const std::optional<double> seconds = SecondsToPack(reader, format);
                if (!seconds) {
                    state.SkipWithError(reader.StatusText().toStdString().c_str());
                    return;
                }
                (format == PackFormat::kEpub ? epub : text).push_back(*seconds);
            }
        }
    }
    state.counters["text_s_median"] = Median(text);
    state.counters["epub_s_median"] = Median(epub);
    state.counters["text_MB"] =
        static_cast<double>(QFileInfo(QDir(desktop).filePath(QStringLiteral("长书.txt"))).size()) /
        1e6;
    state.counters["epub_MB"] =
        static_cast<double>(QFileInfo(QDir(desktop).filePath(QStringLiteral("长书.epub"))).size()) /
        1e6;
    ReportRatio(state, Median(epub) / Median(text), 2.0);
}
BENCHMARK(BM_PackCached3000)->Iterations(1)->Unit(benchmark::kSecond);

// The most bytes held beyond those held when write began, while it ran.
double PeakMegabytesOf(const std::function<void()>& write) {
    const std::int64_t before = heldBytes.load();
    peakBytes.store(before);
    write();
    return static_cast<double>(peakBytes.load() - before) / 1e6;
}

double EpubWriterPeak(int chapters, const QString& folder) {
    auto book = std::make_shared<const Book>(CachedBook(chapters));
    CachedLibrary library(*book);
    return PeakMegabytesOf([&] {
        moying::PackTexts texts(book, library.get(),
                                std::make_shared<moying::HeldTexts>(book->chapters.size()));
        moying::WriteEpubFile(
            QDir(folder).filePath(QStringLiteral("%1.epub").arg(chapters)), *book,
            moying::MakeEpubStamp(book->indexAddress, QDateTime::currentDateTimeUtc()),
            [&](size_t chapter) { return texts.TextOf(chapter); });
    });
}

double TextWriterPeak(int chapters, const QString& folder) {
    auto book = std::make_shared<const Book>(CachedBook(chapters));
    CachedLibrary library(*book);
    return PeakMegabytesOf([&] {
        moying::PackTexts texts(book, library.get(),
                                std::make_shared<moying::HeldTexts>(book->chapters.size()));
        moying::Text bytes;
        for (size_t i = 0; i < book->chapters.size(); ++i) {
            bytes += moying::PackedBlock(book->chapters[i].name, texts.TextOf(i).value_or(""));
        }
        moying::SaveBook(QDir(folder).filePath(QStringLiteral("%1.txt").arg(chapters)), bytes);
    });
}

void BM_EpubWriterHeap(benchmark::State& state) {
    QTemporaryDir folder;
    double small = 0;
    double large = 0;
    double text = 0;
    for (auto _ : state) {
        small = EpubWriterPeak(300, folder.path());
        large = EpubWriterPeak(3000, folder.path());
        text = TextWriterPeak(3000, folder.path());
    }
    state.counters["epub_300_peak_MB"] = small;
    state.counters["epub_3000_peak_MB"] = large;
    state.counters["text_3000_peak_MB"] = text;
    // What grows with the book is its list of chapters (the contents documents are made whole,
    // one at a time); the texts are read a batch of 200 chapters at a time and written one
    // chapter at a time. A writer that held the book would take ten times as much for the
    // larger one, as the text file does.
    ReportRatio(state, large / small, 2.0);
}
BENCHMARK(BM_EpubWriterHeap)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
