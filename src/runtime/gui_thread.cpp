#include "runtime/gui_thread.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QtGlobal>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

#include "runtime/gui_dispatcher.h"

namespace moying {
namespace {

struct Request {
    std::function<void()> op;
    bool running = false;
    bool finished = false;
};

// Workers and the GUI thread meet only here, under one standard mutex, so that the handoff is
// visible to ThreadSanitizer; Qt's own cross-thread event posting is never used by a worker.
struct DispatchState {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::shared_ptr<Request>> queue;
    int wakeFd = -1;  // -1 while no dispatcher takes operations
    bool ending = false;
    std::atomic<std::thread::id> guiThread;
};

DispatchState& State() {
    static DispatchState state;
    return state;
}

// Called with the state's mutex held.
void WakeGuiThread(const DispatchState& state) {
    if (state.wakeFd < 0) {
        return;
    }
    const std::uint64_t one = 1;
    // A failed write means the counter is already non-zero: the GUI thread wakes anyway.
    if (::write(state.wakeFd, &one, sizeof one) < 0) {
    }
}

}  // namespace

bool IsGuiThread() {
    return State().guiThread.load() == std::this_thread::get_id();
}

bool IsProgramEnding() {
    DispatchState& state = State();
    std::lock_guard lock(state.mutex);
    return state.ending;
}

bool RunOnGuiThread(std::function<void()> op) {
    if (IsGuiThread()) {
        op();
        return true;
    }
    DispatchState& state = State();
    auto request = std::make_shared<Request>();
    request->op = std::move(op);
    std::unique_lock lock(state.mutex);
    if (state.ending || state.wakeFd < 0) {
        return false;
    }
    state.queue.push_back(request);
    WakeGuiThread(state);
    // An operation that already runs is waited for even when the program ends meanwhile: it
    // may refer to this thread's stack.
    state.changed.wait(lock,
                       [&] { return request->finished || (state.ending && !request->running); });
    return request->finished;
}

GuiScope::GuiScope() : alive_(std::make_shared<bool>(true)) {}

GuiScope::~GuiScope() {
    *alive_ = false;
}

GuiAccess GuiScope::Access() const {
    return GuiAccess(alive_);
}

bool GuiAccess::Run(const std::function<void()>& op) const {
    bool ran = false;
    // The flag is read and cleared on the GUI thread only.
    const bool delivered = alive_ && RunOnGuiThread([&] {
                               if (*alive_) {
                                   op();
                                   ran = true;
                               }
                           });
    return delivered && ran;
}

void GuiSignal::Raise() {
    DispatchState& state = State();
    {
        std::lock_guard lock(state.mutex);
        raised_ = true;
        WakeGuiThread(state);
    }
    state.changed.notify_all();
}

bool GuiSignal::IsRaised() const {
    DispatchState& state = State();
    std::lock_guard lock(state.mutex);
    return raised_;
}

bool GuiSignal::Wait() const {
    // Waiting on the GUI thread would need a nested event loop, in which a window could be
    // freed under its own running handler.
    Q_ASSERT_X(!IsGuiThread(), "GuiSignal::Wait", "the GUI thread never waits");
    if (IsGuiThread()) {
        return IsRaised();
    }
    DispatchState& state = State();
    std::unique_lock lock(state.mutex);
    state.changed.wait(lock, [&] { return raised_ || state.ending; });
    return raised_;
}

GuiDispatcher::GuiDispatcher() {
    DispatchState& state = State();
    wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    state.guiThread.store(std::this_thread::get_id());
    if (wakeFd_ < 0) {
        // Without a wake-up channel workers get no operation through; the windows still work.
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(wakeFd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                     [this] { RunQueued(); });
    std::lock_guard lock(state.mutex);
    state.wakeFd = wakeFd_;
    state.ending = false;
}

GuiDispatcher::~GuiDispatcher() {
    BeginProgramEnd();
    DispatchState& state = State();
    {
        std::lock_guard lock(state.mutex);
        state.wakeFd = -1;
    }
    notifier_.reset();
    if (wakeFd_ >= 0) {
        ::close(wakeFd_);
    }
}

void GuiDispatcher::BeginProgramEnd() {
    DispatchState& state = State();
    {
        std::lock_guard lock(state.mutex);
        state.ending = true;
        state.queue.clear();
    }
    state.changed.notify_all();
}

void GuiDispatcher::RunQueued() {
    std::uint64_t count = 0;
    if (::read(wakeFd_, &count, sizeof count) < 0) {
        // Nothing was pending: another pass already took the queue.
    }
    DispatchState& state = State();
    // Only the operations waiting now run in this pass. One queued meanwhile has woken the
    // notifier again and runs in the next pass, after the event loop has had its turn: a
    // worker that hands over slice after slice must not hold the GUI thread for all of them.
    std::size_t waiting = 0;
    {
        std::lock_guard lock(state.mutex);
        waiting = state.queue.size();
    }
    for (; waiting > 0; --waiting) {
        std::shared_ptr<Request> request;
        {
            std::lock_guard lock(state.mutex);
            if (state.ending || state.queue.empty()) {
                return;
            }
            request = std::move(state.queue.front());
            state.queue.pop_front();
            request->running = true;
        }
        request->op();
        {
            std::lock_guard lock(state.mutex);
            request->running = false;
            request->finished = true;
        }
        state.changed.notify_all();
    }
}

}  // namespace moying
