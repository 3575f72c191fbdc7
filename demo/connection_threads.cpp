/*
 * Runs each accepted connection on its own thread and counts the connections open at once. enqueue
 * first joins the threads that have reported finishing, then asks ConnectionCount whether the new
 * connection is served or refused. It then starts a thread that runs the connection, gives its
 * place back with Closed and records its own id in finished_. threads_ and finished_ are shared
 * under lock_, and shutdown joins every thread still in the map.
 */
#include "demo/connection_threads.h"

namespace moying::demo {

namespace {

// Set once per connection thread before fn runs; read by Refused() on that same thread.
thread_local bool tRefused = false;

}  // namespace

ConnectionCount::ConnectionCount(int limit, MostGrew mostGrew)
    : limit_(limit), mostGrew_(std::move(mostGrew)) {}

int ConnectionCount::Most() const {
    const std::lock_guard lock(lock_);
    return most_;
}

bool ConnectionCount::Opened() {
    bool served = false;
    int grewTo = 0;
    {
        const std::lock_guard lock(lock_);
        ++open_;
        // Example: with limit 2 and two connections served, a third connection is counted in open_
        // but refused. Once a served one closes, the next accepted connection is served again.
        served = limit_ == 0 || served_ < limit_;
        if (served) {
            ++served_;
        }
        if (open_ > most_) {
            most_ = open_;
            grewTo = most_;
        }
    }
    // The callback runs after the lock is released, so it may call Most() without deadlocking on
    // the non-recursive lock_.
    if (grewTo > 0 && mostGrew_) {
        mostGrew_(grewTo);
    }
    return served;
}

void ConnectionCount::Closed(bool served) {
    const std::lock_guard lock(lock_);
    --open_;
    if (served) {
        --served_;
    }
}

ConnectionThreads::ConnectionThreads(ConnectionCount& count) : count_(count) {}

ConnectionThreads::~ConnectionThreads() {
    shutdown();
}

void ConnectionThreads::enqueue(std::function<void()> fn) {
    JoinFinished();
    // Counting happens here on the accepting thread, so the verdict is fixed before the
    // connection's thread starts.
    const bool served = count_.Opened();
    const std::lock_guard starting(lock_);
    // The thread cannot report itself finished before it is in the map: it needs lock_.
    std::thread thread([this, served, fn = std::move(fn)] {
        // Stores the verdict where Refused() can find it while fn runs on this thread.
        tRefused = !served;
        fn();
        count_.Closed(served);
        const std::lock_guard finishing(lock_);
        finished_.push_back(std::this_thread::get_id());
    });
    const std::thread::id id = thread.get_id();
    threads_.emplace(id, std::move(thread));
}

void ConnectionThreads::shutdown() {
    // Threads are moved out under the lock but joined outside it, because each thread needs lock_
    // to record that it finished. A second call, such as the one from the destructor, finds the
    // map empty.
    std::map<std::thread::id, std::thread> threads;
    {
        const std::lock_guard lock(lock_);
        threads.swap(threads_);
        finished_.clear();
    }
    for (auto& [id, thread] : threads) {
        thread.join();
    }
}

bool ConnectionThreads::Refused() {
    return tRefused;
}

void ConnectionThreads::JoinFinished() {
    std::vector<std::thread> done;
    {
        const std::lock_guard lock(lock_);
        for (const std::thread::id id : finished_) {
            const auto found = threads_.find(id);
            // Ids of threads that shutdown has already taken are no longer in the map, so they are
            // skipped.
            if (found != threads_.end()) {
                done.push_back(std::move(found->second));
                threads_.erase(found);
            }
        }
        finished_.clear();
    }
    for (std::thread& thread : done) {
        thread.join();
    }
}

}  // namespace moying::demo
