// The pace of a whole-book download at each host: how many requests are out, when the next
// may start, how many tries failed in a row, and whether the host is paused.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>

#include "web/download_policy.h"

namespace moying {

// The host name and port of an http or https address ("www.example.com:80"), by which a
// download counts its connections; empty when the address has none.
std::string HostKeyOf(const std::string& address);

class DownloadHosts {
public:
    using Clock = std::chrono::steady_clock;

    explicit DownloadHosts(const DownloadPolicy& policy) : policy_(policy) {}

    // Whether a request to host may start at now: the host is not paused, has a connection
    // free, and neither the gap after the last start nor a wait it asked for still runs.
    bool MayStart(const std::string& host, Clock::time_point now) const;
    // When the host's time-bound wait ends, for a host that is not paused; nothing when it
    // waits for no time.
    std::optional<Clock::time_point> OpensAt(const std::string& host) const;

    void Started(const std::string& host, Clock::time_point now);
    void Ended(const std::string& host);

    // The host answered: the count of failures in a row starts again.
    void Answered(const std::string& host);
    // A try failed; true when this failure pauses the host.
    bool Failed(const std::string& host);
    // The host asked for a slower pace: nothing starts before until, and from now on one
    // connection at a time. Counts as a failure in a row; true when it pauses the host.
    bool RateLimited(const std::string& host, Clock::time_point until);
    int FailuresInRow(const std::string& host) const;

    // Every paused host goes on, its count of failures in a row started again.
    void ResumeAll();

private:
    struct Host {
        int inFlight = 0;
        int connections = 0;
        Clock::time_point nextStart{};
        int failuresInRow = 0;
        bool paused = false;
    };
    Host& At(const std::string& host);
    const Host* Find(const std::string& host) const;

    DownloadPolicy policy_;
    std::map<std::string, Host> hosts_;
};

}  // namespace moying
