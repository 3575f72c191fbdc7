// The store worker: the library's one thread, on a temporary library.
#include "library/store_worker.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "library/temporary_folder.h"

namespace moying {
namespace {

// A failed open is recorded as a test failure and returns null. The worker is then built from that
// null.
std::unique_ptr<LibraryStore> OpenStore(const std::filesystem::path& folder) {
    LibraryOpening opening;
    std::unique_ptr<LibraryStore> store = LibraryStore::Open(folder / "library.sqlite3", opening);
    EXPECT_NE(store, nullptr) << opening.error;
    return store;
}

// Each of the 200 writes sets n to its index and records its thread in slot i % 3. The Ask from
// another thread must read "199", the last write posted, and all three slots must name one thread
// that is not the test's own.
TEST(StoreWorkerTest, TasksRunInPostingOrderOnOneThreadAndAnswersSeeEarlierWrites) {
    test::TemporaryFolder root;
    StoreWorker worker(OpenStore(root.Path()));
    std::vector<std::thread::id> threads(3);
    for (int i = 0; i < 200; ++i) {
        worker.Post([i, &threads](LibraryStore& store) {
            store.SetSetting("n", std::to_string(i));
            threads[static_cast<size_t>(i % 3)] = std::this_thread::get_id();
        });
    }
    // Asked from another thread, as a loading worker asks.
    std::optional<std::optional<std::string>> value;
    // The outer optional belongs to Ask and is empty when the worker has no library, as the last
    // test shows. The inner one is Setting's own result.
    std::thread asker([&] { value = worker.Ask([](LibraryStore& s) { return s.Setting("n"); }); });
    asker.join();
    ASSERT_TRUE(value && *value);
    EXPECT_EQ(**value, "199");
    EXPECT_EQ(threads[0], threads[1]);
    EXPECT_EQ(threads[1], threads[2]);
    EXPECT_NE(threads[0], std::this_thread::get_id());
}

// Both writes were posted just before the worker's scope ends. A store reopened afterwards must
// find both "a" and "b".
TEST(StoreWorkerTest, EndingRunsEveryPostedWriteFirst) {
    test::TemporaryFolder root;
    {
        StoreWorker worker(OpenStore(root.Path()));
        worker.Post([](LibraryStore& store) {
            // Slow enough that the worker ends while later writes still wait.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            store.SetSetting("a", "1");
        });
        worker.Post([](LibraryStore& store) { store.SetSetting("b", "2"); });
    }
    std::unique_ptr<LibraryStore> store = OpenStore(root.Path());
    EXPECT_EQ(store->Setting("a"), "1");
    EXPECT_EQ(store->Setting("b"), "2");
}

TEST(StoreWorkerTest, ATaskThatThrowsLosesOnlyItsOwnWork) {
    test::TemporaryFolder root;
    StoreWorker worker(OpenStore(root.Path()));
    // The first task throws, yet the next one still runs, and Drain returns after both.
    worker.Post([](LibraryStore&) { throw std::runtime_error("disk on fire"); });
    worker.Post([](LibraryStore& store) { store.SetSetting("after", "yes"); });
    worker.Drain();
    EXPECT_EQ(worker.Ask([](LibraryStore& s) { return s.Setting("after"); }),
              std::optional<std::optional<std::string>>(std::string("yes")));
    // An exception thrown inside an Ask task reaches the thread that asked.
    EXPECT_THROW(worker.Ask([](LibraryStore&) -> int { throw std::runtime_error("no"); }),
                 std::runtime_error);
}

TEST(StoreWorkerTest, WithoutALibraryNothingRunsAndNothingWaits) {
    // With a null store, a posted task never runs, Drain returns at once, and Ask gives an empty
    // optional.
    StoreWorker worker(nullptr);
    bool ran = false;
    worker.Post([&](LibraryStore&) { ran = true; });
    worker.Drain();
    EXPECT_FALSE(worker.Ask([](LibraryStore&) { return 1; }).has_value());
    EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace moying
