// How politely a whole-book download fetches from each site.
#pragma once

#include <chrono>

namespace moying {

struct DownloadPolicy {
    // Connections open to one host at once (1 to 8); a host that asked us to slow down gets
    // one for the rest of the download.
    int connectionsPerHost = 2;
    // The least time between the starts of two requests to one host, however many
    // connections it has.
    std::chrono::milliseconds gap{0};
    // Tries of one chapter before it fails with its last failure.
    int tries = 4;
    // The wait after the first failed try, doubled after each further one up to the cap.
    std::chrono::milliseconds backOffBase{2000};
    std::chrono::milliseconds backOffCap{120000};
    // Failed tries in a row on one host (a page that arrives resets the count) before the
    // host is paused until Resume.
    int failuresBeforePause = 5;
    // The time-out of connecting and of a stalled transfer, as WebFetch's (0 or less: 30 s).
    int timeoutSeconds = 30;
};

// The policy with every setting brought into its range.
DownloadPolicy Sanitised(DownloadPolicy policy);

// The wait after failedTries (1 or more) failed tries: base, 2 base, 4 base… up to the cap.
std::chrono::milliseconds BackOff(const DownloadPolicy& policy, int failedTries);

}  // namespace moying
