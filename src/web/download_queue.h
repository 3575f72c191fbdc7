// The chapter addresses a whole-book download still has to answer, one request per address
// however many ask for it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "web/download_answer.h"

namespace moying {

using DownloadWaiter = std::function<void(const DownloadAnswer&)>;

struct DownloadRequest {
    std::string address;  // as fetched, the queue's key
    std::string host;     // see HostKeyOf
    std::vector<DownloadWaiter> waiters;
    bool urgent = false;
    std::uint64_t order = 0;  // when it was first asked for
    int failedTries = 0;
    std::chrono::steady_clock::time_point notBefore{};
    bool inFlight = false;
};

class DownloadQueue {
public:
    using Clock = std::chrono::steady_clock;
    // Whether a request's host lets it start now.
    using HostOpen = std::function<bool(const DownloadRequest&)>;
    // When a request's host lets it start, when that is a matter of time.
    using HostOpensAt = std::function<std::optional<Clock::time_point>(const DownloadRequest&)>;

    // Adds waiter to the request for address, making the request when there is none; an
    // urgent waiter makes the request urgent. True when the request is new.
    bool Join(const std::string& address, const std::string& host, bool urgent,
              DownloadWaiter waiter);

    // The request to start next at now: urgent ones first, each kind in the order first asked
    // for, among those not in flight whose own wait is over and whose host is open; nullptr
    // when none.
    DownloadRequest* Next(Clock::time_point now, const HostOpen& hostOpen);

    // The earliest time after now at which a waiting request may be able to start.
    std::optional<Clock::time_point> NextWake(Clock::time_point now,
                                              const HostOpensAt& hostOpensAt) const;

    DownloadRequest* Find(const std::string& address);
    // Removes the request and gives its waiters.
    std::vector<DownloadWaiter> Take(const std::string& address);
    // Removes every request and gives all their waiters.
    std::vector<DownloadWaiter> TakeAll();
    bool Empty() const { return requests_.empty(); }

private:
    std::map<std::string, DownloadRequest> requests_;
    std::uint64_t asked_ = 0;
};

}  // namespace moying
