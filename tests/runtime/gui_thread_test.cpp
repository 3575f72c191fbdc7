#include "runtime/gui_thread.h"

#include <gtest/gtest.h>

#include <QTimer>
#include <atomic>
#include <memory>

#include "runtime/gui_test_support.h"
#include "runtime/worker.h"
#include "web/process_events_hook.h"

namespace moying {
namespace {

using test::WaitUntil;

TEST(RunOnGuiThread, RunsTheOperationOnTheGuiThreadWhileTheWorkerWaits) {
    std::atomic<bool> ranOnGui{false};
    std::atomic<int> seenByWorker{0};
    StartWorker([&] {
        int value = 0;
        const bool ran = RunOnGuiThread([&] {
            ranOnGui = IsGuiThread();
            value = 42;
        });
        seenByWorker = ran ? value : -1;
    });
    ASSERT_TRUE(WaitUntil([] { return RunningWorkerCount() == 0; }));
    EXPECT_TRUE(ranOnGui);
    EXPECT_EQ(seenByWorker, 42);
}

TEST(RunOnGuiThread, OperationsOfOverlappingWorkersEachRunWhole) {
    // A counter only the GUI thread touches: every increment of every worker arrives.
    int counter = 0;
    constexpr int kWorkers = 6;
    constexpr int kOperations = 200;
    for (int w = 0; w < kWorkers; ++w) {
        StartWorker([&counter] {
            for (int i = 0; i < kOperations; ++i) {
                RunOnGuiThread([&counter] {
                    const int before = counter;
                    counter = before + 1;
                });
            }
        });
    }
    ASSERT_TRUE(WaitUntil([] { return RunningWorkerCount() == 0; }, 20000));
    EXPECT_EQ(counter, kWorkers * kOperations);
}

TEST(RunOnGuiThread, RunsAtOnceOnTheGuiThread) {
    bool ran = false;
    EXPECT_TRUE(RunOnGuiThread([&] { ran = true; }));
    EXPECT_TRUE(ran);
}

TEST(GuiAccess, DropsOperationsOnceItsScopeIsGone) {
    auto scope = std::make_unique<GuiScope>();
    const GuiAccess access = scope->Access();
    std::atomic<int> result{0};
    std::atomic<bool> opRan{false};
    // The GUI thread processes no event until the scope is gone, so the operation is still
    // queued (or not even asked for) when that happens.
    StartWorker([&, access] { result = access.Run([&] { opRan = true; }) ? 1 : 2; });
    scope.reset();
    ASSERT_TRUE(WaitUntil([] { return RunningWorkerCount() == 0; }));
    EXPECT_EQ(result, 2);
    EXPECT_FALSE(opRan);
}

TEST(GuiAccess, RunsWhileItsScopeLives) {
    const GuiScope scope;
    const GuiAccess access = scope.Access();
    std::atomic<int> result{0};
    StartWorker([&, access] { result = access.Run([] {}) ? 1 : 2; });
    ASSERT_TRUE(WaitUntil([] { return RunningWorkerCount() == 0; }));
    EXPECT_EQ(result, 1);
    EXPECT_FALSE(GuiAccess().Run([] { FAIL() << "an empty access reaches nothing"; }));
}

TEST(GuiSignal, AGuiThreadWaitEndsWhenAWorkerRaisesIt) {
    auto signal = std::make_shared<GuiSignal>();
    StartWorker([signal] { signal->Raise(); });
    EXPECT_TRUE(signal->Wait());
    EXPECT_TRUE(signal->IsRaised());
    ASSERT_TRUE(WaitUntil([] { return RunningWorkerCount() == 0; }));
}

TEST(ProcessEventsHook, HandlesPendingEventsOnTheGuiThreadOnly) {
    bool delivered = false;
    QTimer::singleShot(0, qApp, [&] { delivered = true; });

    std::atomic<bool> workerDone{false};
    StartWorker([&] {
        ProcessPendingEvents();  // the web layer's hook, as a fetch on a worker calls it
        workerDone = true;
    });
    // Wait without processing events: a worker's call must not deliver them.
    while (RunningWorkerCount() != 0) {
    }
    EXPECT_TRUE(workerDone);
    EXPECT_FALSE(delivered);

    ProcessPendingEvents();
    EXPECT_TRUE(delivered);
}

}  // namespace
}  // namespace moying
