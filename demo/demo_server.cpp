#include "demo/demo_server.h"

#include <arpa/inet.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "demo/demo_pages.h"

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

}  // namespace

struct DemoServer::State {
    httplib::Server server;
    std::string host;  // as listened on, "localhost" already turned into 127.0.0.1
    int port = 0;
    std::thread thread;
    std::atomic<bool> stopped{false};
    RequestLog log;
    std::chrono::milliseconds delay{0};
};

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

DemoServer::DemoServer(const std::string& host, int port, RequestLog log,
                       std::chrono::milliseconds delay)
    : state_(std::make_unique<State>()) {
    if (!IsLoopbackHost(host)) {
        throw std::runtime_error("the demo site listens on loopback addresses only, not '" + host +
                                 "'");
    }
    if (port < 0 || port > 65535) {
        throw std::runtime_error("no such port: " + std::to_string(port));
    }
    state_->host = host == "localhost" ? "127.0.0.1" : host;
    state_->log = std::move(log);
    state_->delay = delay;
    if (state_->host == "::1") {
        state_->server.set_address_family(AF_INET6);
    }
    httplib::Server& server = state_->server;
    State* state = state_.get();
    server.Get(".*", [state](const httplib::Request& request, httplib::Response& response) {
        const std::string hostPart =
            state->host.find(':') != std::string::npos ? "[" + state->host + "]" : state->host;
        const std::string fallback = hostPart + ":" + std::to_string(state->port);
        std::this_thread::sleep_for(state->delay);
        DemoReply reply = Respond(request.target, request.get_header_value("Host"), fallback);
        response.status = reply.status;
        if (!reply.location.empty()) {
            response.set_header("Location", reply.location);
        }
        response.set_content(std::move(reply.body), reply.contentType.c_str());
    });

    if (state_->log) {
        server.set_logger(
            [state](const httplib::Request& request, const httplib::Response& response) {
                state->log(request.method + " " + LogSafe(request.target) + " " +
                           std::to_string(response.status) + " " +
                           std::to_string(response.body.size()));
            });
    }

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

void DemoServer::Stop() {
    state_->server.stop();
    if (state_->thread.joinable()) {
        state_->thread.join();
    }
    state_->stopped = true;
}

}  // namespace moying::demo
