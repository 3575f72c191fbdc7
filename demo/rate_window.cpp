/*
 * Each served request's time is queued under a lock that all serving threads share; Admit first
 * drops times a full period old, then either records the request or reports how long until the
 * oldest time leaves.
 */
#include "demo/rate_window.h"

#include <algorithm>

namespace moying::demo {

RateWindow::RateWindow(RateLimit limit) : limit_(limit) {}

std::optional<std::chrono::seconds> RateWindow::Admit(Clock::time_point now) {
    const std::lock_guard lock(lock_);
    while (!served_.empty() && served_.front() + limit_.period <= now) {
        served_.pop_front();
    }
    if (static_cast<int>(served_.size()) < limit_.requests) {
        served_.push_back(now);
        return std::nullopt;
    }
    // With 2/10 and the oldest request served 3.2 s ago, 10 − 3.2 = 6.8 s, which rounds up to 7.
    const auto wait =
        std::chrono::ceil<std::chrono::seconds>(served_.front() + limit_.period - now);
    return std::max(wait, std::chrono::seconds(1));
}

}  // namespace moying::demo
