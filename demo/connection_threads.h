// The demo server's task queue: a thread for each accepted connection, so that no connection
// waits behind another, and the count of connections open at once (TCP connections, not
// requests: a keep-alive client reuses its connections).
#pragma once

#include <httplib.h>

#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace moying::demo {

// Outlives the task queues the server makes (one each time it listens).
class ConnectionCount {
public:
    // Called on the accepting thread each time the most connections open at once grows.
    using MostGrew = std::function<void(int most)>;

    // At most limit connections are served at once (0: any number); a connection accepted
    // while that many are served is refused for its whole life.
    ConnectionCount(int limit, MostGrew mostGrew);

    int Limit() const { return limit_; }
    int Most() const;

    // A connection was accepted: whether it is served, not refused.
    bool Opened();
    void Closed(bool served);

private:
    const int limit_;
    const MostGrew mostGrew_;
    mutable std::mutex lock_;
    int open_ = 0;
    int served_ = 0;
    int most_ = 0;
};

class ConnectionThreads : public httplib::TaskQueue {
public:
    explicit ConnectionThreads(ConnectionCount& count);
    ~ConnectionThreads() override;

    // fn serves one accepted connection to its end.
    void enqueue(std::function<void()> fn) override;
    void shutdown() override;

    // True on the thread of a connection that was refused.
    static bool Refused();

private:
    void JoinFinished();

    ConnectionCount& count_;
    std::mutex lock_;
    std::map<std::thread::id, std::thread> threads_;
    std::vector<std::thread::id> finished_;
};

}  // namespace moying::demo
