#include "runtime/worker.h"

#include <atomic>
#include <system_error>
#include <thread>

namespace moying {
namespace {

std::atomic<int> runningWorkers{0};

}  // namespace

void StartWorker(std::function<void()> routine) {
    ++runningWorkers;
    try {
        std::thread([routine = std::move(routine)] {
            // Routines report failures as empty results; anything thrown past them ends only
            // this worker, not the program.
            try {
                routine();
            } catch (...) {
            }
            --runningWorkers;
        }).detach();
    } catch (const std::system_error&) {
        --runningWorkers;
    }
}

int RunningWorkerCount() {
    return runningWorkers.load();
}

}  // namespace moying
