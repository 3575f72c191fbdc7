#include "web/download_engine.h"

#include <utility>

#include "web/download_loop.h"

namespace moying {

DownloadEngine::DownloadEngine(const DownloadPolicy& policy, PausedCallback onPaused)
    : loop_(std::make_unique<DownloadLoop>(policy, std::move(onPaused))),
      thread_([loop = loop_.get()] { loop->Run(); }) {}

DownloadEngine::~DownloadEngine() {
    loop_->PostQuit();
    thread_.join();
}

void DownloadEngine::Want(const Text& url, DownloadPriority priority, DownloadWaiter waiter) {
    loop_->PostWant(url, priority == DownloadPriority::kUrgent, std::move(waiter));
}

void DownloadEngine::Resume() {
    loop_->PostResume();
}

void DownloadEngine::Stop() {
    loop_->PostStop();
}

}  // namespace moying
