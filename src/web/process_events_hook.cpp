#include "web/process_events_hook.h"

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

}  // namespace

void SetProcessEventsHook(std::function<void()> hook) {
    auto installed = hook ? std::make_shared<const Hook>(std::move(hook)) : nullptr;
    std::lock_guard lock(HookMutex());
    InstalledHook() = std::move(installed);
}

void ProcessPendingEvents() noexcept {
    std::shared_ptr<const Hook> hook;
    {
        std::lock_guard lock(HookMutex());
        hook = InstalledHook();
    }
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
