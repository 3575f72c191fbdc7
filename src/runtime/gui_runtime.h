// The GUI runtime of the program: the application object, the message loop, the exit routines.
#pragma once

#include <QApplication>
#include <QTranslator>
#include <functional>
#include <memory>
#include <vector>

namespace moying {

class GuiDispatcher;

class GuiRuntime {
public:
    // Makes the calling thread the GUI thread. One runtime per process.
    GuiRuntime(int argc, char** argv);
    ~GuiRuntime();
    GuiRuntime(const GuiRuntime&) = delete;
    GuiRuntime& operator=(const GuiRuntime&) = delete;

    // Routines to run once, newest first, when the message loop has returned.
    void AddExitRoutine(std::function<void()> routine);

    // Runs the message loop until EndEventLoop, then the exit routines. Answers the loop's code.
    int Run();

    // From now on no worker reaches a window or waits for one; the message loop returns.
    void EndEventLoop();

    // Ends the process without waiting for workers and without destroying anything they might
    // still use.
    [[noreturn]] static void EndProcess(int code);

private:
    int argc_;  // QApplication keeps a reference to it
    QApplication application_;
    QTranslator qtTranslator_;  // Qt's own texts, in the program's language
    std::unique_ptr<GuiDispatcher> dispatcher_;
    std::vector<std::function<void()>> exitRoutines_;
};

}  // namespace moying
