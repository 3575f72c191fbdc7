// Driving and timing the real reader window in a benchmark: the GUI thread's events are run
// until a condition holds, and a chapter's showing is timed by the window's own signal.
#pragma once

#include <QApplication>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <optional>

#include "reader/reader_window.h"
#include "runtime/worker.h"

namespace moying::bench {

// Runs the GUI thread's events until done holds. The ticks wake the loop for conditions that
// other threads make true without posting an event.
inline void RunUntil(const std::function<bool()>& done) {
    QTimer tick;
    tick.start(1);
    while (!done()) {
        QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

inline void SettleWorkers() {
    RunUntil([] { return RunningWorkerCount() == 0; });
}

// Seconds from start until the reader has shown chapter in full.
inline double SecondsUntilShown(ReaderWindow& reader, int chapter,
                                const std::function<void()>& start) {
    using Clock = std::chrono::steady_clock;
    std::optional<Clock::time_point> shownAt;
    const auto connection =
        QObject::connect(&reader, &ReaderWindow::chapterShown, &reader, [&](int shown) {
            if (shown == chapter && !shownAt) {
                shownAt = Clock::now();
            }
        });
    const Clock::time_point begin = Clock::now();
    start();
    RunUntil([&] { return shownAt.has_value(); });
    QObject::disconnect(connection);
    return std::chrono::duration<double>(*shownAt - begin).count();
}

}  // namespace moying::bench
