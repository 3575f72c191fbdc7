// Helpers for tests that drive real windows.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QMessageBox>
#include <QTest>
#include <QWidget>
#include <functional>
#include <vector>

#include "runtime/worker.h"

namespace moying::test {

// Processes events until condition holds; false when it still fails after timeoutMs.
inline bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs) {
            return false;
        }
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Types text into widget one character at a time: ASCII as key presses, anything else as the
// input method's commit, which is how Chinese reaches a control.
inline void TypeText(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(widget, static_cast<char>(c.unicode()));
        } else {
            QInputMethodEvent event;
            event.setCommitString(QString(c));
            QApplication::sendEvent(widget, &event);
        }
    }
}

// The message boxes on screen.
inline std::vector<QMessageBox*> OpenMessageBoxes() {
    std::vector<QMessageBox*> boxes;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (box != nullptr && box->isVisible()) {
            boxes.push_back(box);
        }
    }
    return boxes;
}

// Closes every box on screen and waits until every worker has returned, so that no work of
// one test reaches the next.
inline bool SettleWorkers(int timeoutMs = 10000) {
    return WaitUntil(
        [] {
            for (QMessageBox* box : OpenMessageBoxes()) {
                box->close();
            }
            return RunningWorkerCount() == 0;
        },
        timeoutMs);
}

}  // namespace moying::test
