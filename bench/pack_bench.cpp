// Packing a book of 3,000 chapters from a loopback site: the time per chapter of the first
// thousand against the last thousand shows whether packing slows down as the book grows.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <QApplication>
#include <QProgressBar>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "reader/chapter_index.h"
#include "reader/pack_book.h"
#include "reader/reader_window.h"
#include "runtime/gui_runtime.h"
#include "runtime/worker.h"
#include "state/globals.h"
#include "text/code_page.h"

namespace {

using Clock = std::chrono::steady_clock;

// The size of the book the site lists and both benchmarks pack; each repetition waits for, or
// packs, all of them.
constexpr int kChapters = 3000;
// Chapters in each compared block: with 3,000 chapters the first block is chapters 1 to 1,000 and
// the last is 2,001 to 3,000, so the middle thousand is not counted.
constexpr int kBlock = 1000;

// About 6 KB of GBK text in paragraphs, as a chapter page carries it.
std::string ChapterPage(int number) {
    std::string content;
    // Whole paragraphs are appended until the content reaches 6,000 bytes, so a page ends a little
    // past that.
    while (content.size() < 6000) {
        content += "<p>" +
                   moying::Utf8ToGbk("第" + std::to_string(number) +
                                     "章里的一段文字，讲的是山中的风和雨。") +
                   "</p></br>";
    }
    return "<html><head><title>x</title></head><body><div id=\"content\">" + content +
           "</div><div>footer</div></body></html>";
}

// The index page listing every chapter after "正文".
std::string IndexPage() {
    std::string page = "<html><body><dl><dt>" + moying::Utf8ToGbk("正文") + "</dt>\r\n";
    // Links are relative to the /book/ address. The page is rebuilt on each request, which costs
    // time only while the list loads, before any timing starts.
    for (int i = 1; i <= kChapters; ++i) {
        page += "<dd><a href=\"" + std::to_string(i) + ".html\">" +
                moying::Utf8ToGbk("第" + std::to_string(i) + "章") + "</a></dd>\r\n";
    }
    return page + "</dl></body></html>";
}

class LoopbackBookSite {
public:
    LoopbackBookSite() {
        server_.Get("/book/", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(IndexPage(), "text/html");
        });
        server_.Get(R"(/book/(\d+)\.html)", [](const httplib::Request& request,
                                               httplib::Response& response) {
            // The number taken from the path goes into the page text, so every chapter's content
            // differs.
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
    // stop() ends listen_after_bind on the server thread, which lets the join return.
    ~LoopbackBookSite() {
        server_.stop();
        thread_.join();
    }
    // The base has no trailing slash; callers append "/book/...".
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

// done[0] is the start and done[k] the moment the k-th chapter was handed over, so the span from
// first to last covers chapters first+1 to last. For example, (0, 1000) covers chapters 1 to
// 1,000. done must hold at least last+1 entries.
double MicrosecondsPerChapter(const std::vector<Clock::time_point>& done, int first, int last) {
    const auto span = done[static_cast<size_t>(last)] - done[static_cast<size_t>(first)];
    return std::chrono::duration<double, std::micro>(span).count() / (last - first);
}

void BM_PackBook3000Chapters(benchmark::State& state) {
    LoopbackBookSite site;
    std::vector<moying::PackChapter> chapters;
    for (int i = 1; i <= kChapters; ++i) {
        chapters.push_back({moying::Utf8ToGbk("第" + std::to_string(i) + "章"),
                            site.Base() + "/book/" + std::to_string(i) + ".html",
                            std::to_string(i) + ".html"});
    }
    double first = 0;
    double last = 0;
    size_t bytes = 0;
    for (auto _ : state) {
        std::vector<Clock::time_point> done;
        // Reserving room keeps vector reallocation out of the callback while chapters are being
        // timed.
        done.reserve(kChapters + 1);
        // Putting the start at index 0 makes index k the k-th callback.
        done.push_back(Clock::now());
        const moying::PackedBook book = moying::PackChapters(
            chapters, [&](const moying::PackChapter&, const moying::Text&, int) {
                done.push_back(Clock::now());
                return true;
            });
        first = MicrosecondsPerChapter(done, 0, kBlock);
        last = MicrosecondsPerChapter(done, kChapters - kBlock, kChapters);
        bytes = book.bytes.size();
        // Keeps the packed bytes from being treated as unused.
        benchmark::DoNotOptimize(book.bytes.data());
    }
    state.counters["us_per_chapter_first_1000"] = first;
    state.counters["us_per_chapter_last_1000"] = last;
    // A value near 1 means a chapter costs the same late in the book as early; above 1 means
    // packing slows as the book grows.
    state.counters["last_over_first"] = last / first;
    state.counters["book_MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_PackBook3000Chapters)->Iterations(1)->Repetitions(3)->Unit(benchmark::kSecond);

// The same book packed by the reader window itself, offscreen: each chapter also goes through
// the GUI thread into the growing text box, whose cost must not grow with the book.
void BM_ReaderWindowPacks3000Chapters(benchmark::State& state) {
    // These are static, so they are set up once and outlive all three repetitions. The GUI runtime
    // in particular is constructed only once per process. The platform variable keeps any value
    // already set, while the config home is always replaced. user-dirs.dirs points the XDG desktop
    // directory into the temporary home.
    static QTemporaryDir home;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("XDG_CONFIG_HOME", home.path().toLocal8Bit().constData(), 1);
    std::ofstream(home.filePath(QStringLiteral("user-dirs.dirs")).toStdString())
        << "XDG_DESKTOP_DIR=\"" << home.path().toStdString() << "/desktop\"\n";
    static char name[] = "pack_bench";
    static char* argv[] = {name, nullptr};
    static moying::GuiRuntime runtime(1, argv);

    LoopbackBookSite site;
    moying::ReaderWindow reader(nullptr);
    reader.ShowBook(moying::Utf8ToGbk("长书"));
    moying::BookIndexUrl.Set(site.Base() + "/book/");
    moying::StartLoadChapterIndex(reader);
    // The wait lasts until the whole list is in and no worker is still running, handling events
    // for at most 10 ms per pass.
    while (reader.ChapterCount() < kChapters || moying::RunningWorkerCount() > 0) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    auto* progress = reader.findChild<QProgressBar*>(QStringLiteral("打包进度"));
    double first = 0;
    double last = 0;
    for (auto _ : state) {
        // The window shows chapters in batches: the progress values it passes through, with
        // the time each was reached.
        std::vector<std::pair<int, Clock::time_point>> shown = {{0, Clock::now()}};
        // The handler writes into this repetition's local vector, so it is disconnected after
        // packing; otherwise a later repetition would write into a vector that no longer exists.
        const auto connection =
            QObject::connect(progress, &QProgressBar::valueChanged, progress,
                             [&](int value) { shown.emplace_back(value, Clock::now()); });
        moying::PackBook(reader);
        while (reader.IsPacking()) {
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        QObject::disconnect(connection);
        // The first batch that reaches a thousand chapters, and the one that reaches two.
        auto reaching = [&](int chapters) {
            return *std::find_if(shown.begin(), shown.end(),
                                 [&](const auto& point) { return point.first >= chapters; });
        };
        // Dividing by the actual difference in chapters keeps uneven batch sizes from skewing the
        // result. For example, going from (0, t0) to (1024, t1) gives (t1−t0)/1024.
        const auto perChapter = [](const auto& from, const auto& to) {
            return std::chrono::duration<double, std::micro>(to.second - from.second).count() /
                   (to.first - from.first);
        };
        first = perChapter(shown.front(), reaching(kBlock));
        // Runs from the batch that reached 2,000 to the last value shown.
        last = perChapter(reaching(kChapters - kBlock), shown.back());
    }
    state.counters["us_per_chapter_first_1000"] = first;
    state.counters["us_per_chapter_last_1000"] = last;
    state.counters["last_over_first"] = last / first;
}
BENCHMARK(BM_ReaderWindowPacks3000Chapters)
    ->Iterations(1)
    ->Repetitions(3)
    ->Unit(benchmark::kSecond);

}  // namespace
