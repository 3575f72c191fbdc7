/*
 * Keeps each host's pace in a map keyed by host and port. Started and Ended bracket every request,
 * counting connections in use and pushing the next start back by the policy's gap; Failed and
 * RateLimited count failures in a row and pause a host at the policy's threshold until ResumeAll.
 * Readers never add a host; writers add it on first use.
 */
#include "web/download_hosts.h"

#include <algorithm>

#include "web/curl_handles.h"

namespace moying {
std::string HostKeyOf(const std::string& address) {
    const CurlUrl url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, address.c_str(), 0) != CURLUE_OK) {
        return {};
    }
    const std::optional<std::string> host = UrlPart(url.get(), CURLUPART_HOST);
    const std::optional<std::string> port = UrlPart(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (!host || !port) {
        return {};
    }
    std::string key = *host;
    std::transform(key.begin(), key.end(), key.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return key + ":" + *port;
}

bool DownloadHosts::MayStart(const std::string& host, Clock::time_point now) const {
    const Host* found = Find(host);
    // A host never written to has nothing in flight, no wait and no pause.
    if (found == nullptr) {
        return true;
    }
    return !found->paused && found->inFlight < found->connections && now >= found->nextStart;
}

std::optional<DownloadHosts::Clock::time_point> DownloadHosts::OpensAt(
    const std::string& host) const {
    const Host* found = Find(host);
    if (found == nullptr) {
        // The default time point has already passed, so an unknown host is open now.
        return Clock::time_point{};
    }
    if (found->paused || found->inFlight >= found->connections) {
        // Only Ended or ResumeAll can open such a host, not the passing of time.
        return std::nullopt;
    }
    return found->nextStart;
}

void DownloadHosts::Started(const std::string& host, Clock::time_point now) {
    Host& at = At(host);
    ++at.inFlight;
    // max keeps a later wait set by RateLimited: a 2 s gap after a start at 10 s gives 12 s unless
    // that wait ends later.
    at.nextStart = std::max(at.nextStart, now + policy_.gap);
}

void DownloadHosts::Ended(const std::string& host) {
    Host& at = At(host);
    // Held at zero, so an Ended without a Started cannot make the count negative.
    at.inFlight = std::max(at.inFlight - 1, 0);
}

void DownloadHosts::Answered(const std::string& host) {
    At(host).failuresInRow = 0;
}

bool DownloadHosts::Failed(const std::string& host) {
    Host& at = At(host);
    ++at.failuresInRow;
    // True only for the failure that reaches the threshold; later ones still count but return
    // false.
    if (at.paused || at.failuresInRow < policy_.failuresBeforePause) {
        return false;
    }
    at.paused = true;
    return true;
}

bool DownloadHosts::RateLimited(const std::string& host, Clock::time_point until) {
    Host& at = At(host);
    at.nextStart = std::max(at.nextStart, until);
    // Nothing raises the cap again, ResumeAll included.
    at.connections = 1;
    return Failed(host);
}

int DownloadHosts::FailuresInRow(const std::string& host) const {
    const Host* found = Find(host);
    return found == nullptr ? 0 : found->failuresInRow;
}

void DownloadHosts::ResumeAll() {
    for (auto& [key, host] : hosts_) {
        if (host.paused) {
            host.paused = false;
            host.failuresInRow = 0;
        }
    }
}

DownloadHosts::Host& DownloadHosts::At(const std::string& host) {
    const auto [at, made] = hosts_.try_emplace(host);
    if (made) {
        // A new host takes the policy's connection cap; its other fields start empty.
        at->second.connections = policy_.connectionsPerHost;
    }
    return at->second;
}

const DownloadHosts::Host* DownloadHosts::Find(const std::string& host) const {
    const auto at = hosts_.find(host);
    return at == hosts_.end() ? nullptr : &at->second;
}

}  // namespace moying
