// A sliding-window request limit: at most so many requests served in any period.
#pragma once

#include <chrono>
#include <deque>
#include <mutex>
#include <optional>

#include "demo/site_rules.h"

namespace moying::demo {

class RateWindow {
public:
    using Clock = std::chrono::steady_clock;

    explicit RateWindow(RateLimit limit);

    // Nothing when a request arriving at now may be served, counting it as served; else the
    // whole seconds (at least 1) after which the next request will be. Refused requests do not
    // count, so a client that waits that long is served however often it asked meanwhile.
    std::optional<std::chrono::seconds> Admit(Clock::time_point now);

private:
    RateLimit limit_;
    std::mutex lock_;
    std::deque<Clock::time_point> served_;  // within the last period, oldest first
};

}  // namespace moying::demo
