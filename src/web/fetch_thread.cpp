/*
 * Holds the window thread's id in one process-wide atomic that any thread may set and compare with
 * its own id.
 */
#include "web/fetch_thread.h"

#include <atomic>

namespace moying {
namespace {

std::atomic<std::thread::id>& WindowThread() {
    static std::atomic<std::thread::id> thread;
    return thread;
}

}  // namespace

void SetWindowThread(std::thread::id thread) {
    WindowThread().store(thread);
}

bool OnWindowThread() {
    return WindowThread().load() == std::this_thread::get_id();
}

}  // namespace moying
