/*
 * Holds one loopback TCP connection that stays open across requests, so a test can keep a
 * connection busy while it opens others. The constructor connects with a 10-second receive
 * timeout; a failed connect leaves fd_ at -1. Each Get sends one request without Connection:
 * close, then reads until the headers and a Content-Length body have arrived.
 */
#include "raw_connection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace moying::demo_test {

RawConnection::RawConnection(int port) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Without this timeout, a silent server would leave recv blocked forever.
    const timeval timeout{10, 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd_);
        fd_ = -1;
    }
}

RawConnection::~RawConnection() {
    if (fd_ >= 0) {
        close(fd_);
    }
}

RawReply RawConnection::Get(const std::string& target) {
    RawReply reply;
    const std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    if (!Connected() || send(fd_, request.data(), request.size(), MSG_NOSIGNAL) !=
                            static_cast<ssize_t>(request.size())) {
        return reply;
    }
    size_t headerEnd = std::string::npos;
    size_t length = 0;
    while (true) {
        if (headerEnd == std::string::npos) {
            headerEnd = reply.received.find("\r\n\r\n");
            if (headerEnd != std::string::npos) {
                reply.headers = reply.received.substr(0, headerEnd);
                const size_t field = reply.headers.find("Content-Length: ");
                // With no Content-Length the body counts as 0 bytes, complete as soon as the
                // headers are.
                length =
                    field == std::string::npos ? 0 : std::stoul(reply.headers.substr(field + 16));
            }
        }
        // Headers ending at byte 40 with a length of 5 need 40 + 4 + 5 = 49 bytes received.
        if (headerEnd != std::string::npos && reply.received.size() >= headerEnd + 4 + length) {
            reply.body = reply.received.substr(headerEnd + 4, length);
            reply.status = std::stoi(reply.headers.substr(9, 3));
            return reply;
        }
        char buffer[65536];
        const ssize_t got = recv(fd_, buffer, sizeof buffer, 0);
        if (got <= 0) {
            // Holds errno when recv failed, such as EAGAIN after the timeout, or 0 when the server
            // closed the connection.
            endError_ = got < 0 ? errno : 0;
            return reply;
        }
        reply.received.append(buffer, static_cast<size_t>(got));
    }
}

}  // namespace moying::demo_test
