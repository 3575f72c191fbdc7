// The GUI thread's end of RunOnGuiThread. The GuiRuntime owns the one instance.
#pragma once

#include <memory>

class QSocketNotifier;

namespace moying {

class GuiDispatcher {
public:
    // Makes the calling thread the GUI thread and starts taking operations from workers.
    GuiDispatcher();
    // Stops taking operations; workers waiting for one are released.
    ~GuiDispatcher();
    GuiDispatcher(const GuiDispatcher&) = delete;
    GuiDispatcher& operator=(const GuiDispatcher&) = delete;

    // From now on no queued or new operation runs and every waiting thread is released. Called
    // on the GUI thread when the program ends.
    static void BeginProgramEnd();

private:
    void RunQueued();

    int wakeFd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace moying
