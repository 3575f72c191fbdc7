// The store worker: the one thread that uses the library, so that no window ever waits on the
// disk. Windows post writes and go on; workers that need an answer ask and wait for it.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>

#include "library/library_store.h"

namespace moying {

class StoreWorker {
public:
    // store may be null: there is no library this run, and every task is dropped.
    explicit StoreWorker(std::unique_ptr<LibraryStore> store);
    // Runs everything posted so far, then ends the thread and closes the library.
    ~StoreWorker();
    StoreWorker(const StoreWorker&) = delete;
    StoreWorker& operator=(const StoreWorker&) = delete;

    bool HasLibrary() const { return store_ != nullptr; }

    // Any thread: runs task on the store thread after everything posted before it.
    void Post(std::function<void(LibraryStore&)> task);

    // Not from the GUI thread: runs query on the store thread after everything posted before it
    // and waits for its answer; nothing when there is no library.
    template <typename Query>
    auto Ask(Query query) -> std::optional<std::invoke_result_t<Query, LibraryStore&>> {
        using Answer = std::invoke_result_t<Query, LibraryStore&>;
        if (!HasLibrary()) {
            return std::nullopt;
        }
        auto answer = std::make_shared<std::promise<Answer>>();
        std::future<Answer> future = answer->get_future();
        Post([answer, query = std::move(query)](LibraryStore& store) mutable {
            try {
                answer->set_value(query(store));
            } catch (...) {
                answer->set_exception(std::current_exception());
            }
        });
        return future.get();
    }

    // Waits until everything posted so far has run: the program's last step before it ends.
    void Drain();

private:
    void Serve();

    std::unique_ptr<LibraryStore> store_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void(LibraryStore&)>> tasks_;
    bool running_ = false;  // a task is being run
    bool ending_ = false;
    std::thread thread_;
};

}  // namespace moying
