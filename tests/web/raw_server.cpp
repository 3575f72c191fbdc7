#include "raw_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>

namespace moying::test {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kReadLimit = std::chrono::seconds(5);
constexpr auto kStallLimit = std::chrono::seconds(60);

int BoundSocket(int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        throw std::runtime_error("socket");
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        throw std::runtime_error("bind");
    }
    port = ntohs(address.sin_port);
    return fd;
}

bool WaitReadable(int fd, int timeoutMs) {
    pollfd entry{fd, POLLIN, 0};
    return ::poll(&entry, 1, timeoutMs) > 0;
}

size_t ContentLength(const std::string& head) {
    for (const char* key : {"\r\nContent-Length:", "\r\ncontent-length:"}) {
        const size_t at = head.find(key);
        if (at != std::string::npos) {
            return std::strtoul(head.c_str() + at + std::string_view(key).size(), nullptr, 10);
        }
    }
    return 0;
}

}  // namespace

std::string RawConnection::ReadRequest() {
    std::string request;
    const auto deadline = Clock::now() + kReadLimit;
    size_t wanted = std::string::npos;
    while (request.size() < wanted && Clock::now() < deadline) {
        if (!WaitReadable(socket_, 50)) {
            continue;
        }
        char buffer[4096];
        const ssize_t got = ::recv(socket_, buffer, sizeof(buffer), 0);
        if (got <= 0) {
            break;
        }
        request.append(buffer, static_cast<size_t>(got));
        const size_t headEnd = request.find("\r\n\r\n");
        if (wanted == std::string::npos && headEnd != std::string::npos) {
            wanted = headEnd + 4 + ContentLength(request.substr(0, headEnd + 2));
        }
    }
    server_.Record(request);
    return request;
}

void RawConnection::Send(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t sent = ::send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0) {
            return;
        }
        bytes.remove_prefix(static_cast<size_t>(sent));
    }
}

void RawConnection::Stall() {
    server_.WaitForStop();
}

void RawConnection::Reset() {
    // A close with a zero linger time aborts the connection.
    const linger hardClose{1, 0};
    ::setsockopt(socket_, SOL_SOCKET, SO_LINGER, &hardClose, sizeof(hardClose));
}

RawServer::RawServer(Handler handler, Serving serving)
    : handler_(std::move(handler)), serving_(serving) {
    listener_ = BoundSocket(port_);
    if (::listen(listener_, 16) != 0) {
        ::close(listener_);
        throw std::runtime_error("listen");
    }
    thread_ = std::thread([this] { Serve(); });
}

RawServer::~RawServer() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stopped_.notify_all();
    thread_.join();
    ::close(listener_);
}

std::string RawServer::Url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

std::vector<std::string> RawServer::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::string RawServer::LastRequest() const {
    std::lock_guard lock(mutex_);
    return requests_.empty() ? std::string() : requests_.back();
}

void RawServer::Serve() {
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) {
                break;
            }
        }
        if (!WaitReadable(listener_, 20)) {
            continue;
        }
        const int socket = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0) {
            continue;
        }
        if (serving_ == Serving::kAtOnce) {
            connectionThreads_.emplace_back([this, socket] { Handle(socket); });
        } else {
            Handle(socket);
        }
    }
    for (std::thread& thread : connectionThreads_) {
        thread.join();
    }
}

void RawServer::Handle(int socket) {
    RawConnection connection(*this, socket);
    handler_(connection);
    ::close(socket);
}

void RawServer::Record(std::string request) {
    std::lock_guard lock(mutex_);
    requests_.push_back(std::move(request));
}

void RawServer::WaitForStop() {
    std::unique_lock lock(mutex_);
    stopped_.wait_for(lock, kStallLimit, [this] { return stopping_; });
}

std::string Response(std::string_view statusLine, const std::vector<std::string>& headers,
                     std::string_view body) {
    std::string response(statusLine);
    response += "\r\n";
    for (const std::string& header : headers) {
        response += header;
        response += "\r\n";
    }
    response += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    response += body;
    return response;
}

int ClosedPort() {
    int port = 0;
    ::close(BoundSocket(port));
    return port;
}

}  // namespace moying::test
