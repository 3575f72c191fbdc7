/*
 * Runs routines on detached threads and counts them in one shared atomic, so RunningWorkerCount
 * reports how many have not yet returned. Each thread runs its routine inside RunReported. That
 * function catches any exception, writes it to stderr with the worker's description, and passes
 * the message to the optional report, which is guarded too.
 */
#include "runtime/worker.h"

#include <atomic>
#include <cstdio>
#include <exception>
#include <system_error>
#include <thread>

namespace moying {
namespace {

std::atomic<int> runningWorkers{0};

std::string ErrorOf(const std::exception_ptr& thrown) {
    try {
        std::rethrow_exception(thrown);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown exception";
    }
}

void RunReported(const std::string& what, const std::function<void()>& routine,
                 const WorkerFailureReport& report) {
    try {
        routine();
        return;
    } catch (...) {
        const std::string error = ErrorOf(std::current_exception());
        std::fprintf(stderr, "moying: worker failed while %s: %s\n", what.c_str(), error.c_str());
        if (!report) {
            return;
        }
        // The report reaches a window; if even that throws, nothing more can be said.
        try {
            report(error);
        } catch (...) {
            std::fprintf(stderr, "moying: reporting the failure of %s failed too\n", what.c_str());
        }
    }
}

}  // namespace

void StartWorker(std::string what, std::function<void()> routine, WorkerFailureReport report) {
    // The count rises before the thread exists, so a routine that returns at once cannot decrement
    // first. If std::thread cannot start a thread, the catch below takes the count back and the
    // routine never runs.
    ++runningWorkers;
    try {
        std::thread([what = std::move(what), routine = std::move(routine),
                     report = std::move(report)] {
            RunReported(what, routine, report);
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
