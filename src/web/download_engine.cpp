/*
 * Fronts a DownloadLoop run on a thread the engine starts when made; each call only posts a
 * message to the loop, and destruction posts quit, then joins.
 */
#include "web/download_engine.h"

#include <future>
#include <utility>

#include "web/download_loop.h"

namespace moying {

// loop_ is declared before thread_, so the loop exists before the thread starts to run it.
DownloadEngine::DownloadEngine(const DownloadPolicy& policy, PausedCallback onPaused)
    : loop_(std::make_unique<DownloadLoop>(policy, std::move(onPaused))),
      thread_([loop = loop_.get()] { loop->Run(); }) {}

DownloadEngine::~DownloadEngine() {
    loop_->PostQuit();
    thread_.join();
}

void DownloadEngine::Want(const Text& url, DownloadPriority priority, DownloadWaiter waiter) {
    loop_->PostWant(url, priority, std::move(waiter));
}

void DownloadEngine::Resume() {
    loop_->PostResume();
}

void DownloadEngine::Stop() {
    loop_->PostStop();
}

DownloadAnswer WantAndWait(DownloadEngine& engine, const Text& url, DownloadPriority priority) {
    auto answer = std::make_shared<std::promise<DownloadAnswer>>();
    std::future<DownloadAnswer> future = answer->get_future();
    // future.get blocks the caller until the engine's thread calls the waiter.
    engine.Want(url, priority, [answer](const DownloadAnswer& given) { answer->set_value(given); });
    return future.get();
}

}  // namespace moying
