// One TCP connection to a loopback port with requests written by hand: a keep-alive client
// that reuses its connection, and that sees exactly how the server ends it.
#pragma once

#include <string>

namespace moying::demo_test {

struct RawReply {
    int status = 0;  // 0: the connection ended before a whole answer came
    std::string headers;
    std::string body;
    std::string received;  // every byte that came
};

class RawConnection {
public:
    explicit RawConnection(int port);
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool Connected() const { return fd_ >= 0; }

    // Sends a keep-alive GET of target and reads its answer (waiting at most a few seconds).
    RawReply Get(const std::string& target);

    // After an answer-less Get: the error that ended the connection, ECONNRESET for a reset;
    // 0 when the server closed it in order.
    int EndError() const { return endError_; }

private:
    int fd_ = -1;
    int endError_ = 0;
};

}  // namespace moying::demo_test
