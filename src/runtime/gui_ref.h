// A handle through which a worker reaches one window.
#pragma once

#include <functional>

#include "runtime/gui_thread.h"

namespace moying {

template <typename WindowType>
class GuiRef {
public:
    GuiRef() = default;
    // window must be a Window (it supplies the access) and stays owned by the GUI.
    explicit GuiRef(WindowType& window) : access_(window.Access()), window_(&window) {}

    // Runs op with the window on the GUI thread while the caller waits. False when op did not
    // run: the window is gone or the program is ending.
    bool Run(const std::function<void(WindowType&)>& op) const {
        return window_ != nullptr && access_.Run([&] { op(*window_); });
    }

private:
    GuiAccess access_;
    WindowType* window_ = nullptr;
};

}  // namespace moying
