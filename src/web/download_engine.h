// A whole-book download: chapter pages fetched concurrently and politely by one thread of the
// engine's own, which drives one libcurl multi handle and its own connections.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "text/text.h"
#include "web/download_answer.h"
#include "web/download_policy.h"
#include "web/download_queue.h"

namespace moying {

enum class DownloadPriority {
    kQueued,  // a chapter of the book, in its turn
    kUrgent,  // a person waits to read it: it goes before every queued one
    kAfresh,  // as urgent, and fetched anew even if the page came a moment ago
};

class DownloadLoop;

class DownloadEngine {
public:
    // Told on the engine's thread when a host is paused after too many failed tries in a row:
    // the host ("www.example.com:80") and its last failure.
    using PausedCallback = std::function<void(const std::string& host, const FetchFailure& last)>;

    explicit DownloadEngine(const DownloadPolicy& policy = {}, PausedCallback onPaused = {});
    // Cuts the transfers in flight and answers every request still waiting as stopped, on the
    // engine's thread, before it returns; no waiter is called after that.
    ~DownloadEngine();
    DownloadEngine(const DownloadEngine&) = delete;
    DownloadEngine& operator=(const DownloadEngine&) = delete;

    // Asks for the page at url; from any thread, never waiting for the network. The waiter is
    // called once, on the engine's thread, with what FetchPage would give for the same
    // response, or with a stopped answer. An address already waiting or in flight is joined:
    // all its waiters get the one answer. Transient failures are tried again after a back-off,
    // and a host's request for a slower pace (429, 503) is honoured; a waiter must not throw
    // nor destroy the engine. An urgent request is tried once, a request for a slower pace
    // included: the person waiting for it hears of a failure at once.
    void Want(const Text& url, DownloadPriority priority, DownloadWaiter waiter);

    // Paused hosts go on.
    void Resume();

    // Every request still waiting, those in flight included, is answered as stopped, and so
    // is every later one.
    void Stop();

private:
    std::unique_ptr<DownloadLoop> loop_;
    std::thread thread_;
};

// Worker: asks the engine for the page at url and waits for the answer.
DownloadAnswer WantAndWait(DownloadEngine& engine, const Text& url, DownloadPriority priority);

}  // namespace moying
