// Getting work done on the GUI thread from any thread.
//
// A worker never touches a widget itself: it hands an operation to the GUI thread and waits
// until the operation has run there as a whole. Operations are tied to a GuiScope (one per
// window); once the scope is gone, or once the program has begun to end, they are dropped.
#pragma once

#include <functional>
#include <memory>

namespace moying {

// True on the thread that runs the windows.
bool IsGuiThread();

// Runs op on the GUI thread while the caller waits; on the GUI thread it runs at once.
// Answers false when op did not run because the program is ending.
bool RunOnGuiThread(std::function<void()> op);

// True once the program has begun to end: from then on no operation reaches the windows.
bool IsProgramEnding();

class GuiAccess;

// Owned by a window (created and destroyed on the GUI thread). Operations asked for through
// its access handles run only while it exists.
class GuiScope {
public:
    GuiScope();
    ~GuiScope();
    GuiScope(const GuiScope&) = delete;
    GuiScope& operator=(const GuiScope&) = delete;

    GuiAccess Access() const;

private:
    std::shared_ptr<bool> alive_;
};

// A copyable handle for any thread.
class GuiAccess {
public:
    // Reaches nothing: Run answers false.
    GuiAccess() = default;

    // Runs op on the GUI thread as one piece while the caller waits. False when op did not run:
    // the scope is gone or the program is ending.
    bool Run(const std::function<void()>& op) const;

private:
    friend class GuiScope;
    explicit GuiAccess(std::shared_ptr<bool> alive) : alive_(std::move(alive)) {}

    std::shared_ptr<bool> alive_;
};

// A flag raised once, typically by the GUI thread, that any thread can wait for.
class GuiSignal {
public:
    void Raise();
    bool IsRaised() const;

    // Blocks a worker until the flag is raised; answers false when the program began to end
    // first. Never called on the GUI thread, which does not wait.
    bool Wait() const;

private:
    bool raised_ = false;  // guarded by the dispatcher's lock
};

}  // namespace moying
