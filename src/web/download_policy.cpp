/*
 * Brings a download policy's settings into their ranges and works out how long to wait before a
 * chapter's next try, doubling from the base with each failed try.
 */
#include "web/download_policy.h"

#include <algorithm>

namespace moying {

DownloadPolicy Sanitised(DownloadPolicy policy) {
    using std::chrono::milliseconds;
    policy.connectionsPerHost = std::clamp(policy.connectionsPerHost, 1, 8);
    policy.gap = std::max(policy.gap, milliseconds(0));
    policy.tries = std::max(policy.tries, 1);
    policy.backOffBase = std::max(policy.backOffBase, milliseconds(0));
    policy.backOffCap = std::max(policy.backOffCap, policy.backOffBase);
    policy.failuresBeforePause = std::max(policy.failuresBeforePause, 1);
    return policy;
}

std::chrono::milliseconds BackOff(const DownloadPolicy& policy, int failedTries) {
    std::chrono::milliseconds wait = policy.backOffBase;
    // Doubling stops once the cap is reached: with a base of 2000 ms, a cap of 120000 ms and 3
    // failed tries, the loop gives 4000 and then 8000 ms.
    for (int i = 1; i < failedTries && wait < policy.backOffCap; ++i) {
        wait *= 2;
    }
    return std::min(wait, policy.backOffCap);
}

}  // namespace moying
