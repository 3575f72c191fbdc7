// moying-demo-site: a novel site and title-suggestion service on a loopback address, for trying
// the reader without the internet.
#include <signal.h>

#include <charconv>
#include <chrono>
#include <ctime>
#include <exception>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "demo/book_catalog.h"
#include "demo/demo_server.h"
#include "demo/site_rules.h"

namespace {

// Printed to standard error after a bad argument and to standard output for --help.
constexpr std::string_view kUsage =
    "Usage: moying-demo-site [--host ADDRESS] [--port N] [--delay-ms N] [--max-connections N]\n"
    "                        [--rate-limit N/S] [--fail-chapters LIST [--fail-mode MODE]]\n"
    "                        [--quiet]\n"
    "       moying-demo-site --print-book ID\n"
    "       moying-demo-site --list-books\n"
    "\n"
    "Serves a demo novel site and title-suggestion service. The first line written to\n"
    "standard output is the site's address, http://HOST:PORT; SIGINT or SIGTERM stops it.\n"
    "\n"
    "  --host ADDRESS   loopback address to listen on (default 127.0.0.1; 127.0.0.0/8,\n"
    "                   ::1 or localhost)\n"
    "  --port N         port to listen on; 0 or absent: any free port\n"
    "  --print-book ID  write the text that packing book ID must produce (GBK, with\n"
    "                   GB18030 for characters GBK lacks), and exit\n"
    "  --list-books     one line per book: id, pinyin key, title, chapter count (tabs\n"
    "                   between), and exit\n"
    "  --delay-ms N     hold every reply back N milliseconds, as a slow site would\n"
    "  --max-connections N\n"
    "                   serve at most N connections (not requests) at once; a connection\n"
    "                   opened while N are served is refused, not queued: each request on\n"
    "                   it is answered 503 with Connection: close, and the connection is\n"
    "                   closed\n"
    "  --rate-limit N/S serve at most N requests in any S seconds (a sliding window over\n"
    "                   the requests served); beyond that answer 429 with Retry-After: the\n"
    "                   seconds until the next request will be served\n"
    "  --fail-chapters LIST\n"
    "                   chapter numbers and ranges such as 5,17,100-120: those chapters'\n"
    "                   pages fail, in every book\n"
    "  --fail-mode MODE 500 (the default): they are answered 500; reset: the connection is\n"
    "                   reset without an answer\n"
    "  --quiet          log nothing (by default standard error gets one line per request:\n"
    "                   method, target, status, body size, and in brackets why when it was\n"
    "                   refused, limited or failed on purpose; and the most connections open\n"
    "                   at once, refused ones included, whenever that grows and when the\n"
    "                   site stops)\n"
    "  --help           this text\n";

// The parsed command line; each field keeps its default unless its option is given, and a repeated
// option keeps the last good value.
struct Options {
    std::string host = "127.0.0.1";
    int port = 0;
    // Set only by --print-book; when present the site is not served.
    std::optional<int> printBook;
    bool listBooks = false;
    bool help = false;
    bool quiet = false;
    moying::demo::SiteRules rules;
};

// A whole int and nothing after it, or nothing: "12x" and values beyond int fail, while "-5"
// parses and is left for the caller to refuse.
std::optional<int> Number(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// Sets the option argument to text; false when text is no value for it.
bool TakeValue(std::string_view argument, std::string_view text, Options& options) {
    // Options that take text are handled first; the rest need a number of at least 0, checked once
    // for all of them.
    moying::demo::SiteRules& rules = options.rules;
    if (argument == "--rate-limit") {
        // A bad value clears the limit here, but the false return makes the whole command line
        // fail anyway.
        rules.rateLimit = moying::demo::ParseRateLimit(text);
        return rules.rateLimit.has_value();
    }
    if (argument == "--fail-chapters") {
        std::optional<moying::demo::ChapterRanges> chapters =
            moying::demo::ParseChapterRanges(text);
        // A bad list leaves any list given earlier in place.
        if (chapters) {
            rules.failChapters = std::move(*chapters);
        }
        return chapters.has_value();
    }
    if (argument == "--fail-mode") {
        if (text == "500" || text == "reset") {
            rules.failMode = text == "reset" ? moying::demo::FailMode::kReset
                                             : moying::demo::FailMode::kServerError;
            return true;
        }
        return false;
    }
    const std::optional<int> number = Number(text);
    if (!number || *number < 0) {
        return false;
    }
    if (argument == "--port") {
        options.port = *number;
        // The port is stored before its range is checked; 65536 is refused through the false
        // return.
        return *number <= 65535;
    }
    if (argument == "--delay-ms") {
        rules.delay = std::chrono::milliseconds(*number);
    } else if (argument == "--max-connections") {
        // Zero is refused here, although in SiteRules it means no limit; leaving the option out
        // keeps that.
        rules.maxConnections = *number;
        return *number > 0;
    } else {
        // Only --print-book reaches this branch, as ParseOptions sends no other name here.
        options.printBook = *number;
    }
    return true;
}

// The options, or nothing after writing why they are wrong.
std::optional<Options> ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        std::optional<std::string_view> value;
        // "--port=8080" is split into the name and "8080"; only arguments starting with "--" are
        // split, so "-h=x" stays whole and is unknown.
        if (const size_t equals = argument.find('=');
            argument.starts_with("--") && equals != std::string_view::npos) {
            value = argument.substr(equals + 1);
            argument = argument.substr(0, equals);
        }
        // A value after "=" comes first; otherwise the next argument is consumed and i moves past
        // it, so "--host --quiet" takes "--quiet" as the host.
        auto takeValue = [&]() -> std::optional<std::string_view> {
            if (value) {
                return value;
            }
            if (i + 1 < argc) {
                return std::string_view(argv[++i]);
            }
            std::cerr << "moying-demo-site: " << argument << " needs a value\n";
            return std::nullopt;
        };
        // Help does not stop the parse: a bad argument after it still fails with exit code 2.
        if (argument == "--help" || argument == "-h") {
            options.help = true;
        } else if (argument == "--quiet") {
            options.quiet = true;
        } else if (argument == "--list-books") {
            options.listBooks = true;
        } else if (argument == "--host") {
            const auto host = takeValue();
            if (!host) {
                return std::nullopt;
            }
            options.host = std::string(*host);
        } else if (argument == "--port" || argument == "--print-book" || argument == "--delay-ms" ||
                   argument == "--max-connections" || argument == "--rate-limit" ||
                   argument == "--fail-chapters" || argument == "--fail-mode") {
            const auto text = takeValue();
            if (!text) {
                return std::nullopt;
            }
            if (!TakeValue(argument, *text, options)) {
                std::cerr << "moying-demo-site: bad value for " << argument << ": " << *text
                          << "\n";
                return std::nullopt;
            }
        } else {
            // The whole argument is shown, including any "=value" part.
            std::cerr << "moying-demo-site: unknown argument " << argv[i] << "\n";
            return std::nullopt;
        }
    }
    return options;
}

int PrintBook(int id) {
    if (moying::demo::FindDemoBook(id) == nullptr) {
        std::cerr << "moying-demo-site: no book " << id << "\n";
        return 1;
    }
    const std::string bytes = moying::demo::ExpectedPackedBook(id);
    std::cout.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    std::cout.flush();
    // A failed write or flush leaves std::cout in a failed state, which gives exit code 1.
    return std::cout ? 0 : 1;
}

int ListBooks() {
    for (const moying::demo::DemoBook& book : moying::demo::DemoBooks()) {
        // Tab-separated fields on one line per book, in catalog order.
        std::cout << book.id << '\t' << book.key << '\t' << book.title << '\t'
                  << book.chapters.size() << '\n';
    }
    std::cout.flush();
    return std::cout ? 0 : 1;
}

int Serve(const Options& options) {
    if (!moying::demo::IsLoopbackHost(options.host)) {
        std::cerr << "moying-demo-site: refusing to listen on '" << options.host
                  << "': only loopback addresses are allowed\n";
        // Exit code 2 matches the one main uses for a bad command line.
        return 2;
    }
    // The signals are taken by sigtimedwait below; every thread started from here on
    // (the server's) inherits the block.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // The mask has to be set before the server exists, so that its threads inherit it; otherwise a
    // signal could land on a thread that still takes the default action and ends the process
    // without Stop.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Writing to a socket the client has closed then fails with an error instead of killing the
    // process.
    signal(SIGPIPE, SIG_IGN);

    moying::demo::DemoBooks();  // build the catalog before the address is announced
    try {
        // The server calls the log from many threads at once; the lock keeps each line whole.
        // Declared before the server, it outlives the server, whose Stop still logs when it is
        // destroyed.
        std::mutex logLock;
        moying::demo::DemoServer::RequestLog log;
        if (!options.quiet) {
            log = [&logLock](const std::string& line) {
                const std::lock_guard lock(logLock);
                std::cerr << line << std::endl;
            };
        }
        moying::demo::DemoServer server(options.host, options.port, log, options.rules);
        // std::endl flushes, so a parent process reading the pipe sees the address at once.
        std::cout << server.Base() << std::endl;
        // 200,000,000 ns is 0.2 s, which bounds how late a server that stops by itself is noticed.
        const timespec wait{0, 200'000'000};
        while (server.Running()) {
            // On a timeout or an interruption this returns -1, and the loop rechecks Running.
            const int received = sigtimedwait(&stopSignals, nullptr, &wait);
            if (received == SIGINT || received == SIGTERM) {
                server.Stop();
                return 0;
            }
        }
        std::cerr << "moying-demo-site: the server stopped listening\n";
        return 1;
    } catch (const std::exception& error) {
        std::cerr << "moying-demo-site: " << error.what() << "\n";
        return 1;
    }
}

}  // namespace

// Bad options print the usage and exit 2; after that help wins over --print-book, --print-book
// over --list-books, and serving comes last.
int main(int argc, char** argv) {
    const std::optional<Options> options = ParseOptions(argc, argv);
    if (!options) {
        std::cerr << kUsage;
        return 2;
    }
    if (options->help) {
        std::cout << kUsage;
        return 0;
    }
    if (options->printBook) {
        return PrintBook(*options->printBook);
    }
    if (options->listBooks) {
        return ListBooks();
    }
    return Serve(*options);
}
