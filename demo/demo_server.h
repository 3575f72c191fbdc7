// The demo site served over HTTP on a loopback address, on a thread of its own.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace moying::demo {

// True for the addresses the demo site may listen on: IPv4 127.0.0.0/8, "::1" and
// "localhost".
bool IsLoopbackHost(const std::string& host);

class DemoServer {
public:
    // Called after each request, on the thread that served it, with one line (no line end):
    // method, target exactly as received, status and body size.
    using RequestLog = std::function<void(const std::string& line)>;

    // Listens on host (a loopback address) at port, any free port when port is 0, and serves
    // until Stop or destruction, telling log about every request when it is given and holding
    // every reply back by delay, as a slow site would. Throws std::runtime_error when host is
    // no loopback address or the port cannot be had.
    explicit DemoServer(const std::string& host = "127.0.0.1", int port = 0, RequestLog log = {},
                        std::chrono::milliseconds delay = {});
    ~DemoServer();
    DemoServer(const DemoServer&) = delete;
    DemoServer& operator=(const DemoServer&) = delete;

    int Port() const;
    // "http://<host>:<port>", no trailing slash; an IPv6 host in brackets.
    std::string Base() const;
    // False once the server has stopped, by Stop or because listening failed.
    bool Running() const;
    // Stops serving and waits for the server's thread. Safe to call more than once.
    void Stop();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace moying::demo
