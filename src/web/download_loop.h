// The engine thread's work for DownloadEngine: one multi handle, the requests waiting for
// their turn, the transfers in flight, and what other threads post to it.
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "web/curl_handles.h"
#include "web/curl_transfer.h"
#include "web/download_engine.h"
#include "web/download_hosts.h"
#include "web/download_queue.h"
#include "web/redirect_chain.h"

namespace moying {

class DownloadLoop {
public:
    DownloadLoop(const DownloadPolicy& policy, DownloadEngine::PausedCallback onPaused);
    ~DownloadLoop();
    DownloadLoop(const DownloadLoop&) = delete;
    DownloadLoop& operator=(const DownloadLoop&) = delete;

    // Any thread: hand work to the loop and wake it.
    void PostWant(const Text& url, DownloadPriority priority, DownloadWaiter waiter);
    void PostResume();
    void PostStop();
    void PostQuit();

    // The engine's thread: runs until PostQuit, then answers what still waits as stopped.
    void Run();

private:
    using Clock = std::chrono::steady_clock;

    struct Wanted {
        Text url;
        DownloadPriority priority = DownloadPriority::kQueued;
        DownloadWaiter waiter;
    };
    // What other threads hand over, under mutex_.
    struct Inbox {
        std::vector<Wanted> wants;
        bool resume = false;
        bool stop = false;
        bool quit = false;
    };
    // One request on the network: its hops of redirects, one transfer each.
    struct Flight {
        std::string address;
        std::string host;
        CurlEasy easy;
        std::unique_ptr<RedirectChain> chain;
        std::size_t followed = 0;
        std::unique_ptr<RecordedTransfer> transfer;
    };

    void Wake();
    Inbox TakeInbox();
    // False once the loop is to end.
    bool Apply(Inbox inbox);
    void Join(const Wanted& wanted);
    void StartWhatMay();
    void Start(DownloadRequest& request);
    bool Launch(Flight& flight);
    void Done(CURL* easy, CURLcode code);
    void Settle(const std::string& address, const std::string& host, const DownloadAnswer& answer,
                long retryAfterSeconds);
    void Pause(const std::string& host, const FetchFailure& last);
    void Answer(const std::string& address, const DownloadAnswer& answer);
    void StopEverything();
    void WaitForWork();

    const DownloadPolicy policy_;
    const DownloadEngine::PausedCallback onPaused_;
    CURLM* multi_ = nullptr;
    CurlList headers_;
    long timeoutMs_ = 0;

    std::mutex mutex_;
    std::condition_variable posted_;  // for a loop without a multi handle
    Inbox inbox_;

    DownloadQueue queue_;
    DownloadHosts hosts_;
    std::map<CURL*, Flight> flights_;
    bool stopped_ = false;
    // The last pages that came, for a while: a chapter asked for again just after it came (its
    // reader looked for it in the cache a moment too early) is not fetched twice.
    struct Recent {
        std::string address;
        DownloadAnswer answer;
        Clock::time_point came;
    };
    std::deque<Recent> recent_;
};

}  // namespace moying
