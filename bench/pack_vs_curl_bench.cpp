// The packing loop against a bare libcurl loop over the same 3,000 chapter pages (about 6 KB of
// GBK each) of a loopback site, over HTTP and over HTTPS. The rounds alternate between the
// loops, so a busy moment of the shared machine falls on both; each loop's median round is
// reported with the ratios:
//   ours_over_fresh     packing time over a bare loop with a fresh handle (and connection) per page
//   own_cpu_us_per_page packing's CPU time per page beyond a bare loop that keeps its connection,
//                       measured on the calling thread (the server runs on threads of its own);
//                       own_user_cpu_us_per_page the same without the time spent in the kernel
// and, on its own, the work packing does on one page that is already in memory.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <httplib.h>
#include <sys/resource.h>

#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "reader/chapter_text.h"
#include "reader/pack_book.h"
#include "text/code_page.h"
#include "text/replace_many.h"
#include "web/decode_page_text.h"

namespace {

constexpr int kChapters = 3000;
constexpr int kRounds = 5;

// About 6 KB of GBK text in paragraphs of a novel's usual length (some sixty characters),
// each in <p>…</p> followed by a line-break tag, inside the content division of a page that
// declares its character set.
std::string ChapterPage(int number) {
    static const std::string paragraph = moying::Utf8ToGbk(
        "　　萧炎抬起头，望着那片被夕阳染红的天空，心中默默地想着这三年来的种种遭遇，嘴角不由得"
        "泛起一丝苦涩的笑意。");
    std::string content = "<p>" + moying::Utf8ToGbk("第" + std::to_string(number) + "章") + "</p>";
    while (content.size() < 6000) {
        content += "<p>" + paragraph + "</p></br>";
    }
    return "<html><head><meta charset=\"gbk\"><title>x</title></head><body>"
           "<div id=\"content\">" +
           content + "</div><div>footer</div></body></html>";
}

const std::vector<std::string>& Pages() {
    static const std::vector<std::string> pages = [] {
        std::vector<std::string> all;
        for (int i = 1; i <= kChapters; ++i) {
            all.push_back(ChapterPage(i));
        }
        return all;
    }();
    return pages;
}

// A self-signed certificate for 127.0.0.1, made with the openssl tool in a directory of its own.
struct Certificate {
    QTemporaryDir dir;
    std::string cert = dir.filePath(QStringLiteral("cert.pem")).toStdString();
    std::string key = dir.filePath(QStringLiteral("key.pem")).toStdString();
    bool made = std::system(("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 "
                             "-nodes -days 1 -subj /CN=127.0.0.1 -addext "
                             "subjectAltName=IP:127.0.0.1 -keyout " +
                             key + " -out " + cert + " 2>/dev/null")
                                .c_str()) == 0;
};

// Serves every page at /book/<n>.html, keeping connections open as long as a client wants.
class LoopbackSite {
public:
    explicit LoopbackSite(const Certificate* tls) {
        server_ = tls != nullptr
                      ? std::make_unique<httplib::SSLServer>(tls->cert.c_str(), tls->key.c_str())
                      : std::make_unique<httplib::Server>();
        scheme_ = tls != nullptr ? "https" : "http";
        server_->set_keep_alive_max_count(1000000);
        // Without it each answer on a kept connection waits for a delayed acknowledgement.
        server_->set_tcp_nodelay(true);
        server_->Get(R"(/book/(\d+)\.html)",
                     [](const httplib::Request& request, httplib::Response& response) {
                         const size_t n = std::stoul(request.matches[1].str());
                         response.set_content(Pages()[n - 1], "text/html");
                     });
        port_ = server_->bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_->listen_after_bind(); });
        while (!server_->is_running()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ~LoopbackSite() {
        server_->stop();
        thread_.join();
    }
    std::string Url(int chapter) const {
        return scheme_ + "://127.0.0.1:" + std::to_string(port_) + "/book/" +
               std::to_string(chapter) + ".html";
    }

private:
    std::unique_ptr<httplib::Server> server_;
    std::string scheme_;
    int port_ = 0;
    std::thread thread_;
};

size_t Append(char* data, size_t size, size_t count, void* body) {
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
}

struct Round {
    double seconds = 0;
    double cpuSeconds = 0;   // user and system time of the calling thread
    double userSeconds = 0;  // user time alone: no system call counted
};

Round ThreadCpu() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    auto seconds = [](const timeval& time) {
        return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
    };
    return {0, seconds(usage.ru_utime) + seconds(usage.ru_stime), seconds(usage.ru_utime)};
}

Round Timed(const std::function<void()>& loop) {
    const Round before = ThreadCpu();
    const auto start = std::chrono::steady_clock::now();
    loop();
    const Round after = ThreadCpu();
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
            after.cpuSeconds - before.cpuSeconds, after.userSeconds - before.userSeconds};
}

// The bare loop: every page fetched with libcurl alone, its bytes appended to one string.
void BareLoop(const LoopbackSite& site, const Certificate* tls, bool freshHandle) {
    std::string book;
    CURL* kept = freshHandle ? nullptr : curl_easy_init();
    for (int i = 1; i <= kChapters; ++i) {
        CURL* easy = freshHandle ? curl_easy_init() : kept;
        const std::string url = site.Url(i);
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Append);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &book);
        if (tls != nullptr) {
            curl_easy_setopt(easy, CURLOPT_CAINFO, tls->cert.c_str());
        }
        if (curl_easy_perform(easy) != CURLE_OK) {
            std::abort();
        }
        if (freshHandle) {
            curl_easy_cleanup(easy);
        }
    }
    if (kept != nullptr) {
        curl_easy_cleanup(kept);
    }
    benchmark::DoNotOptimize(book.data());
}

double Median(std::vector<Round> rounds, double Round::*field) {
    std::sort(rounds.begin(), rounds.end(),
              [field](const Round& a, const Round& b) { return a.*field < b.*field; });
    return rounds[rounds.size() / 2].*field;
}

void PackAgainstBareCurl(benchmark::State& state, bool https) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    static Certificate certificate;
    if (https && !certificate.made) {
        state.SkipWithError("openssl could not make a certificate");
        return;
    }
    const Certificate* tls = https ? &certificate : nullptr;
    if (https) {
        setenv("SSL_CERT_FILE", certificate.cert.c_str(), 1);
    }
    LoopbackSite site(tls);
    std::vector<moying::PackChapter> chapters;
    for (int i = 1; i <= kChapters; ++i) {
        chapters.push_back({moying::Utf8ToGbk("第" + std::to_string(i) + "章"), site.Url(i),
                            std::to_string(i) + ".html"});
    }
    std::vector<Round> fresh;
    std::vector<Round> kept;
    std::vector<Round> ours;
    size_t failed = 0;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            fresh.push_back(Timed([&] { BareLoop(site, tls, true); }));
            kept.push_back(Timed([&] { BareLoop(site, tls, false); }));
            ours.push_back(Timed([&] {
                const moying::PackedBook book = moying::PackChapters(
                    chapters,
                    [](const moying::PackChapter&, const moying::Text&, int) { return true; });
                failed = static_cast<size_t>(book.failed);
                benchmark::DoNotOptimize(book.bytes.data());
            }));
        }
    }
    if (failed != 0) {
        state.SkipWithError("chapters failed to download");
    }
    state.counters["fresh_s"] = Median(fresh, &Round::seconds);
    state.counters["kept_s"] = Median(kept, &Round::seconds);
    state.counters["ours_s"] = Median(ours, &Round::seconds);
    state.counters["ours_over_fresh"] =
        Median(ours, &Round::seconds) / Median(fresh, &Round::seconds);
    state.counters["ours_over_kept"] =
        Median(ours, &Round::seconds) / Median(kept, &Round::seconds);
    // Each round's own CPU against the bare loop of the same round, so that the machine's
    // drift between rounds cancels out; the median of those.
    auto ownPerPage = [&](double Round::*field) {
        std::vector<double> own;
        for (size_t i = 0; i < ours.size(); ++i) {
            own.push_back((ours[i].*field - kept[i].*field) * 1e6 / kChapters);
        }
        std::sort(own.begin(), own.end());
        return own[own.size() / 2];
    };
    state.counters["own_cpu_us_per_page"] = ownPerPage(&Round::cpuSeconds);
    state.counters["own_user_cpu_us_per_page"] = ownPerPage(&Round::userSeconds);
    if (https) {
        unsetenv("SSL_CERT_FILE");
    }
}

void BM_PackOverHttp(benchmark::State& state) {
    PackAgainstBareCurl(state, false);
}
BENCHMARK(BM_PackOverHttp)->Iterations(1)->Unit(benchmark::kSecond);

void BM_PackOverHttps(benchmark::State& state) {
    PackAgainstBareCurl(state, true);
}
BENCHMARK(BM_PackOverHttps)->Iterations(1)->Unit(benchmark::kSecond);

// What packing does with one page once it has its bytes: decode, cut, clean, append.
void BM_PackWorkOnOnePage(benchmark::State& state) {
    const std::string& page = Pages()[0];
    const moying::Bytes body(page.begin(), page.end());
    const moying::Text name = moying::Utf8ToGbk("第1章");
    moying::Text book;
    for (auto _ : state) {
        const moying::Text content = moying::CutChapterContent(moying::DecodePageText(body));
        book += name;
        book += "\r\n\r\n";
        book += moying::ReplaceMany(content, moying::ChapterCleanup());
        book += "\r\n\r\n";
        if (book.size() > (64 << 20)) {
            book.clear();
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(page.size()));
}
BENCHMARK(BM_PackWorkOnOnePage)->Unit(benchmark::kMicrosecond);

}  // namespace
