// For a thread that must never wait on the windows (the library's own): the window is reached
// from a worker of its own, and the caller goes on at once.
#pragma once

#include <functional>
#include <utility>

#include "runtime/gui_ref.h"
#include "runtime/worker.h"

namespace moying {

template <typename WindowType>
void RunLater(GuiRef<WindowType> window, std::function<void(WindowType&)> op) {
    StartWorker("reaching a window",
                [window = std::move(window), op = std::move(op)] { window.Run(op); });
}

}  // namespace moying
