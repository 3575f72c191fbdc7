// A fetch blocks its thread until the network answers or gives up, so it never runs on the
// thread that runs the windows: that thread would stop repainting and answering input.
#pragma once

#include <thread>

namespace moying {

// Names the thread that runs the windows; the GUI runtime calls it once at its start. A
// default-constructed id names none. Safe from any thread.
void SetWindowThread(std::thread::id thread);

// True on the thread last named by SetWindowThread.
bool OnWindowThread();

}  // namespace moying
