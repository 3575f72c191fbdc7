// The demo site served over HTTP on a loopback address, on a thread of its own.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "demo/site_rules.h"

namespace moying::demo {

// True for the addresses the demo site may listen on: IPv4 127.0.0.0/8, "::1" and
// "localhost".
bool IsLoopbackHost(const std::string& host);

class DemoServer {
public:
    // Called with one line (no line end) after each request, on the thread that served it:
    // method, target exactly as received, status and body size, and in brackets why when the
    // request was refused, limited or failed on purpose; and on the accepting thread whenever
    // the most connections open at once grows, and once on stopping: "most connections at
    // once: N".
    using RequestLog = std::function<void(const std::string& line)>;

    // Listens on host (a loopback address) at port, any free port when port is 0, and serves
    // until Stop or destruction, telling log about every request when it is given and treating
    // visitors by rules (slowness, limits, failing chapters). Throws std::runtime_error when
    // host is no loopback address or the port cannot be had.
    explicit DemoServer(const std::string& host = "127.0.0.1", int port = 0, RequestLog log = {},
                        SiteRules rules = {});
    ~DemoServer();
    DemoServer(const DemoServer&) = delete;
    DemoServer& operator=(const DemoServer&) = delete;

    int Port() const;
    // "http://<host>:<port>", no trailing slash; an IPv6 host in brackets.
    std::string Base() const;
    // The most connections that were open at once so far, refused ones included.
    int MostConnections() const;
    // False once the server has stopped, by Stop or because listening failed.
    bool Running() const;
    // Stops serving and waits for the server's thread. Safe to call more than once.
    void Stop();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace moying::demo
