/*
 * Keeps one request per chapter address, holding every waiter that asked for it. Join adds
 * waiters; Next picks the request the loop may start now, and NextWake says when it should look
 * again; Take and TakeAll remove requests and hand back their waiters to be answered.
 */
#include "web/download_queue.h"

#include <algorithm>
#include <tuple>
#include <utility>

namespace moying {

bool DownloadQueue::Join(const std::string& address, const std::string& host, bool urgent,
                         DownloadWaiter waiter) {
    const auto [at, made] = requests_.try_emplace(address);
    DownloadRequest& request = at->second;
    // Only a new request takes the host and an order number, so a later Join for the same address
    // keeps the first host and order and only adds its waiter.
    if (made) {
        request.address = address;
        request.host = host;
        request.order = asked_++;
    }
    request.urgent = request.urgent || urgent;
    request.waiters.push_back(std::move(waiter));
    return made;
}

DownloadRequest* DownloadQueue::Next(Clock::time_point now, const HostOpen& hostOpen) {
    DownloadRequest* best = nullptr;
    for (auto& [address, request] : requests_) {
        if (request.inFlight || request.notBefore > now) {
            continue;
        }
        // The tuple puts urgent requests first, because false sorts below true, and then the lower
        // order: an urgent best with order 5 beats a queued request with order 2. The host is
        // asked only about a request that would beat the current best.
        if (best != nullptr && std::make_tuple(!request.urgent, request.order) >=
                                   std::make_tuple(!best->urgent, best->order)) {
            continue;
        }
        if (hostOpen(request)) {
            best = &request;
        }
    }
    return best;
}

std::optional<DownloadQueue::Clock::time_point> DownloadQueue::NextWake(
    Clock::time_point now, const HostOpensAt& hostOpensAt) const {
    std::optional<Clock::time_point> earliest;
    for (const auto& [address, request] : requests_) {
        if (request.inFlight) {
            continue;
        }
        const std::optional<Clock::time_point> opens = hostOpensAt(request);
        if (!opens) {
            continue;  // the host waits for a transfer to end or for Resume
        }
        // A request may start only once both its host and its own back-off allow it; a time that
        // is not after now is left out of the answer.
        const Clock::time_point at = std::max(*opens, request.notBefore);
        if (at > now && (!earliest || at < *earliest)) {
            earliest = at;
        }
    }
    return earliest;
}

DownloadRequest* DownloadQueue::Find(const std::string& address) {
    const auto at = requests_.find(address);
    return at == requests_.end() ? nullptr : &at->second;
}

std::vector<DownloadWaiter> DownloadQueue::Take(const std::string& address) {
    const auto at = requests_.find(address);
    if (at == requests_.end()) {
        return {};
    }
    std::vector<DownloadWaiter> waiters = std::move(at->second.waiters);
    requests_.erase(at);
    return waiters;
}

std::vector<DownloadWaiter> DownloadQueue::TakeAll() {
    std::vector<DownloadWaiter> waiters;
    for (auto& [address, request] : requests_) {
        for (DownloadWaiter& waiter : request.waiters) {
            waiters.push_back(std::move(waiter));
        }
    }
    requests_.clear();
    return waiters;
}

}  // namespace moying
