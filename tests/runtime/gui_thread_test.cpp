#include "runtime/gui_thread.h"

#include <gtest/gtest.h>

#include <QTest>
#include <atomic>
#include <memory>
#include <vector>

#include "runtime/gui_test_support.h"
#include "runtime/worker.h"
#include "web/fetch_failure.h"
#include "web/web_fetch.h"

namespace moying {
namespace {

using test::WaitUntil;

TEST(RunOnGuiThread, RunsTheOperationOnTheGuiThreadWhileTheWorkerWaits) {
    std::atomic<bool> ranOnGui{false};
    std::atomic<int> seenByWorker{0};
    StartWorker("a test", [&] {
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
        StartWorker("a test", [&counter] {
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

TEST(RunOnGuiThread, EventsAskedForByOneOperationComeBeforeTheNext) {
    // A worker hands over slice after slice of GUI work. What a slice asks of the event loop
    // (a repaint, for one) must happen before the next slice runs, not after the last.
    QObject receiver;
    int delivered = 0;
    std::vector<int> deliveredBefore;  // GUI thread only
    constexpr int kOperations = 40;
    StartWorker("a test", [&] {
        for (int i = 0; i < kOperations; ++i) {
            RunOnGuiThread([&] {
                deliveredBefore.push_back(delivered);
                QMetaObject::invokeMethod(
                    &receiver, [&delivered] { ++delivered; }, Qt::QueuedConnection);
            });
        }
    });
    ASSERT_TRUE(WaitUntil([] { return RunningWorkerCount() == 0; }));
    ASSERT_EQ(deliveredBefore.size(), size_t{kOperations});
    for (int i = 0; i < kOperations; ++i) {
        EXPECT_EQ(deliveredBefore[static_cast<size_t>(i)], i) << "operation " << i;
    }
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
    StartWorker("a test", [&, access] { result = access.Run([&] { opRan = true; }) ? 1 : 2; });
    scope.reset();
    ASSERT_TRUE(WaitUntil([] { return RunningWorkerCount() == 0; }));
    EXPECT_EQ(result, 2);
    EXPECT_FALSE(opRan);
}

TEST(GuiAccess, RunsWhileItsScopeLives) {
    const GuiScope scope;
    const GuiAccess access = scope.Access();
    std::atomic<int> result{0};
    StartWorker("a test", [&, access] { result = access.Run([] {}) ? 1 : 2; });
    ASSERT_TRUE(WaitUntil([] { return RunningWorkerCount() == 0; }));
    EXPECT_EQ(result, 1);
    EXPECT_FALSE(GuiAccess().Run([] { FAIL() << "an empty access reaches nothing"; }));
}

TEST(GuiSignal, AWorkerWaitEndsWhenTheGuiThreadRaisesIt) {
    auto signal = std::make_shared<GuiSignal>();
    std::atomic<bool> seen{false};
    StartWorker("a test", [signal, &seen] { seen = signal->Wait(); });
    QTest::qWait(20);
    EXPECT_FALSE(seen);
    signal->Raise();
    ASSERT_TRUE(WaitUntil([] { return RunningWorkerCount() == 0; }));
    EXPECT_TRUE(seen);
}

TEST(GuiThreadFetch, FailsAtOnceOnTheGuiThreadAndGoesAheadOnAWorker) {
    // Nothing listens at port 1 of the loopback address: a fetch that reaches the network is
    // refused there.
    const Text url = "http://127.0.0.1:1/";
    FetchFailure onGui;
    EXPECT_EQ(FetchPage(url, onGui), "");
    EXPECT_EQ(onGui.kind, FetchFailureKind::kOther);
    EXPECT_TRUE(onGui.codeText.starts_with("714 ")) << onGui.codeText;

    FetchFailure onWorker;
    StartWorker("a test", [&onWorker, url] { FetchPage(url, onWorker); });
    ASSERT_TRUE(WaitUntil([] { return RunningWorkerCount() == 0; }));
    EXPECT_EQ(onWorker.kind, FetchFailureKind::kRefused);
}

// The GUI thread never waits for a signal.
TEST(GuiThreadDeathTest, AWaitOnTheGuiThreadIsAnError) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEBUG_DEATH(GuiSignal().Wait(), "the GUI thread never waits");
}

}  // namespace
}  // namespace moying
