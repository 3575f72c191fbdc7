// A loopback TCP server that answers with whatever bytes a test writes, for responses no
// well-behaved server sends: broken or stalled bodies, malformed headers, exact request
// capture. Connections are served one after another on the server's own thread, or each on a
// thread of its own at the same time.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace moying::test {

class RawServer;

class RawConnection {
public:
    RawConnection(RawServer& server, int socket) : server_(server), socket_(socket) {}

    // One request: its header block and as many body bytes as its Content-Length names.
    // Gives up after a few seconds; returns what arrived. The server keeps a copy.
    std::string ReadRequest();

    void Send(std::string_view bytes);

    // Holds the connection open, sending nothing, until the server is destroyed.
    void Stall();

    // The connection ends with a reset (RST) instead of an orderly close once the handler
    // returns.
    void Reset();

private:
    RawServer& server_;
    int socket_;
};

class RawServer {
public:
    using Handler = std::function<void(RawConnection&)>;
    enum class Serving { kOneAfterAnother, kAtOnce };

    explicit RawServer(Handler handler, Serving serving = Serving::kOneAfterAnother);
    ~RawServer();
    RawServer(const RawServer&) = delete;
    RawServer& operator=(const RawServer&) = delete;

    int Port() const { return port_; }
    // "http://127.0.0.1:<port>" followed by path.
    std::string Url(std::string_view path = "/") const;

    // Every request read so far, in order.
    std::vector<std::string> Requests() const;
    // The last request read, or empty text.
    std::string LastRequest() const;

private:
    friend class RawConnection;

    void Serve();
    void Handle(int socket);
    void Record(std::string request);
    void WaitForStop();

    Handler handler_;
    Serving serving_;
    int listener_ = -1;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable stopped_;
    bool stopping_ = false;
    std::vector<std::string> requests_;
    std::thread thread_;
    std::vector<std::thread> connectionThreads_;  // the server thread's only
};

// A canned response: status line, the given header lines (each without CR LF), a
// Content-Length line for body, and body.
std::string Response(std::string_view statusLine, const std::vector<std::string>& headers,
                     std::string_view body);

// A port on 127.0.0.1 where nothing listens.
int ClosedPort();

}  // namespace moying::test
