/*
 * Runs library tasks on one thread, one at a time, in the order they were posted. Post adds a task
 * to the queue under the mutex. Serve takes each task out and runs it with the lock released.
 * Drain and the destructor wait on the same condition variable. Setting ending_ only lets Serve
 * leave once the queue is empty, so every task posted before destruction still runs.
 */
#include "library/store_worker.h"

#include <cstdio>
#include <exception>

namespace moying {

StoreWorker::StoreWorker(std::unique_ptr<LibraryStore> store) : store_(std::move(store)) {
    // With no store no thread starts, and the destructor then finds nothing joinable.
    if (store_ != nullptr) {
        thread_ = std::thread([this] { Serve(); });
    }
}

StoreWorker::~StoreWorker() {
    {
        std::lock_guard lock(mutex_);
        ending_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void StoreWorker::Post(std::function<void(LibraryStore&)> task) {
    if (!HasLibrary()) {
        return;
    }
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    changed_.notify_all();
}

void StoreWorker::Drain() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return tasks_.empty() && !running_; });
}

void StoreWorker::Serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return ending_ || !tasks_.empty(); });
        if (tasks_.empty()) {
            return;  // ending, with nothing left to run
        }
        std::function<void(LibraryStore&)> task = std::move(tasks_.front());
        tasks_.pop_front();
        // running_ stays true while the lock is dropped, so Drain cannot return between the pop
        // and the task's end.
        running_ = true;
        lock.unlock();
        try {
            task(*store_);
        } catch (const std::exception& error) {
            // One failed task loses only its own work; the library goes on serving.
            std::fprintf(stderr, "moying: library task failed: %s\n", error.what());
        } catch (...) {
            std::fprintf(stderr, "moying: library task failed\n");
        }
        lock.lock();
        running_ = false;
        changed_.notify_all();
    }
}

}  // namespace moying
