#include "web/process_events_hook.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>

namespace moying {
namespace {

using Hook = std::function<void()>;

std::mutex& HookMutex() {
    static std::mutex mutex;
    return mutex;
}

// Shared so that a hook can be replaced while another thread is still running it.
std::shared_ptr<const Hook>& InstalledHook() {
    static std::shared_ptr<const Hook> hook;
    return hook;
}

// Counts the installations. A fetch asks for the hook a score of times, so each thread keeps
// the one it last took and takes it again, under the lock, only when the count has moved.
std::atomic<std::uint64_t>& HookGeneration() {
    static std::atomic<std::uint64_t> generation{1};
    return generation;
}

struct ThreadsHook {
    std::uint64_t generation = 0;
    std::shared_ptr<const Hook> hook;
};

const std::shared_ptr<const Hook>& CurrentHook() {
    thread_local ThreadsHook taken;
    const std::uint64_t generation = HookGeneration().load(std::memory_order_acquire);
    if (taken.generation != generation) {
        std::lock_guard lock(HookMutex());
        taken.hook = InstalledHook();
        taken.generation = HookGeneration().load(std::memory_order_relaxed);
    }
    return taken.hook;
}

}  // namespace

void SetProcessEventsHook(std::function<void()> hook) {
    auto installed = hook ? std::make_shared<const Hook>(std::move(hook)) : nullptr;
    std::lock_guard lock(HookMutex());
    InstalledHook() = std::move(installed);
    HookGeneration().fetch_add(1, std::memory_order_release);
}

void ProcessPendingEvents() noexcept {
    // A copy of the pointer, not a reference: the hook may install another one while it runs.
    const std::shared_ptr<const Hook> hook = CurrentHook();
    if (!hook) {
        return;
    }
    try {
        (*hook)();
    } catch (...) {
        // A fetch must not fail because a window could not repaint.
    }
}

}  // namespace moying
