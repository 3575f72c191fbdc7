#include "demo/demo_server.h"

#include <arpa/inet.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <thread>

#include "demo/connection_ending.h"
#include "demo/connection_threads.h"
#include "demo/demo_pages.h"
#include "demo/rate_window.h"

namespace moying::demo {

namespace {

// The target with every byte that is not printable ASCII as "%XX", so that a log line stays
// one line of ASCII.
std::string LogSafe(const std::string& target) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : target) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F) {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        } else {
            out += c;
        }
    }
    return out;
}

// Why a request got other than its page, for its log line: set by the handler and taken by
// the logger, which the server calls next on the same thread.
thread_local std::string tWhy;
thread_local bool tReset = false;
thread_local bool tEndConnection = false;

// One request's log line: method, target, status or "reset", body size, and why.
std::string LogLine(const httplib::Request& request, const httplib::Response& response) {
    std::string line = request.method + " " + LogSafe(request.target) + " ";
    if (tReset) {
        line += "reset";
    } else {
        line += std::to_string(response.status) + " " + std::to_string(response.body.size());
    }
    if (!tWhy.empty()) {
        line += " (" + tWhy + ")";
    }
    return line;
}

// "1 request", "2 requests".
std::string Counted(long long n, const std::string& noun) {
    return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
}

std::string MostLine(int most) {
    return "most connections at once: " + std::to_string(most);
}

}  // namespace

struct DemoServer::State {
    State(RequestLog requestLog, SiteRules siteRules)
        : log(std::move(requestLog)),
          rules(std::move(siteRules)),
          connections(rules.maxConnections, [this](int most) {
              if (log) {
                  log(MostLine(most));
              }
          }) {
        if (rules.rateLimit) {
            rateWindow.emplace(*rules.rateLimit);
        }
    }

    httplib::Server server;
    std::string host;  // as listened on, "localhost" already turned into 127.0.0.1
    int port = 0;
    std::thread thread;
    std::atomic<bool> stopped{false};
    std::atomic<bool> mostLogged{false};
    RequestLog log;
    SiteRules rules;
    ConnectionCount connections;
    std::optional<RateWindow> rateWindow;

    // The page, or what the rules make of the request instead.
    void Answer(const httplib::Request& request, httplib::Response& response);
};

void DemoServer::State::Answer(const httplib::Request& request, httplib::Response& response) {
    std::optional<std::chrono::seconds> retryAfter;
    const bool refused = ConnectionThreads::Refused();
    if (!refused && rateWindow) {
        retryAfter = rateWindow->Admit(RateWindow::Clock::now());
    }
    std::this_thread::sleep_for(rules.delay);
    if (refused) {
        // Told to close, and closed, a client opens its next connection when fewer are served.
        tEndConnection = true;
        const std::string why =
            "the limit is " + Counted(rules.maxConnections, "connection") + " at once";
        response.status = 503;
        response.set_header("Connection", "close");
        response.set_content(why + "\n", "text/plain");
        tWhy = "refused: " + why;
        return;
    }
    if (retryAfter) {
        const std::string seconds = std::to_string(retryAfter->count());
        const std::string why = Counted(rules.rateLimit->requests, "request") +
                                " served in the last " +
                                std::to_string(rules.rateLimit->period.count()) + " s";
        response.status = 429;
        response.set_header("Retry-After", seconds);
        response.set_content(why + "\n", "text/plain");
        tWhy = "limited: " + why + "; retry after " + seconds + " s";
        return;
    }
    const std::string hostPart = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    const std::string fallback = hostPart + ":" + std::to_string(port);
    DemoReply reply = Respond(request.target, request.get_header_value("Host"), fallback);
    if (reply.status == 200 && !rules.failChapters.empty()) {
        const std::optional<int> chapter = ChapterNumberOf(request.target);
        if (chapter && InRanges(rules.failChapters, *chapter)) {
            if (rules.failMode == FailMode::kReset &&
                ResetConnection(request.local_port, request.remote_port)) {
                tReset = true;
                tWhy = "failed on purpose";
                return;
            }
            response.status = 500;
            response.set_content("chapter " + std::to_string(*chapter) + " fails on purpose\n",
                                 "text/plain");
            tWhy = "failed on purpose";
            return;
        }
    }
    response.status = reply.status;
    if (!reply.location.empty()) {
        response.set_header("Location", reply.location);
    }
    response.set_content(std::move(reply.body), reply.contentType.c_str());
}

bool IsLoopbackHost(const std::string& host) {
    if (host == "localhost" || host == "::1") {
        return true;
    }
    in_addr address{};
    if (inet_pton(AF_INET, host.c_str(), &address) != 1) {
        return false;
    }
    return (ntohl(address.s_addr) >> 24) == 127;
}

DemoServer::DemoServer(const std::string& host, int port, RequestLog log, SiteRules rules)
    : state_(std::make_unique<State>(std::move(log), std::move(rules))) {
    if (!IsLoopbackHost(host)) {
        throw std::runtime_error("the demo site listens on loopback addresses only, not '" + host +
                                 "'");
    }
    if (port < 0 || port > 65535) {
        throw std::runtime_error("no such port: " + std::to_string(port));
    }
    state_->host = host == "localhost" ? "127.0.0.1" : host;
    if (state_->host == "::1") {
        state_->server.set_address_family(AF_INET6);
    }
    httplib::Server& server = state_->server;
    State* state = state_.get();
    server.Get(".*", [state](const httplib::Request& request, httplib::Response& response) {
        state->Answer(request, response);
    });
    // The server takes the queue it is given and deletes it.
    server.new_task_queue = [state] { return new ConnectionThreads(state->connections); };

    // The server calls its logger once the answer is written: the moment to end a refused
    // connection, which before would keep the answer from being sent.
    server.set_logger([state](const httplib::Request& request, const httplib::Response& response) {
        if (tEndConnection) {
            EndConnectionAfterAnswer(request.local_port, request.remote_port);
        }
        if (state->log) {
            state->log(LogLine(request, response));
        }
        // The thread's next request, on a kept-alive connection, starts with nothing to tell.
        tWhy.clear();
        tReset = false;
        tEndConnection = false;
    });

    // A reader keeps its connection open between pages; without this, each answer's body
    // waits for the client's delayed acknowledgement of its headers.
    server.set_tcp_nodelay(true);
    // Long enough to carry a whole pack over one connection, short enough that stopping the
    // site (which waits for its kept connections) takes no more than a second.
    server.set_keep_alive_timeout(1);
    server.set_keep_alive_max_count(1000000);
    if (port == 0) {
        state_->port = server.bind_to_any_port(state_->host);
    } else if (server.bind_to_port(state_->host, port)) {
        state_->port = port;
    }
    if (state_->port <= 0) {
        throw std::runtime_error("cannot listen on " + host + " port " + std::to_string(port));
    }
    state_->thread = std::thread([state] {
        state->server.listen_after_bind();
        state->stopped = true;
    });
    // stop() does nothing to a server that has not begun to listen.
    while (!server.is_running() && !state_->stopped) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

DemoServer::~DemoServer() {
    Stop();
}

int DemoServer::Port() const {
    return state_->port;
}

std::string DemoServer::Base() const {
    const std::string& host = state_->host;
    return "http://" + (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" +
           std::to_string(state_->port);
}

bool DemoServer::Running() const {
    return !state_->stopped && state_->server.is_running();
}

int DemoServer::MostConnections() const {
    return state_->connections.Most();
}

void DemoServer::Stop() {
    state_->server.stop();
    if (state_->thread.joinable()) {
        state_->thread.join();
    }
    state_->stopped = true;
    if (state_->log && !state_->mostLogged.exchange(true)) {
        state_->log(MostLine(state_->connections.Most()));
    }
}

}  // namespace moying::demo
