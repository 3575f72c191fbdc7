// The one way the web layer lets a caller's windows stay alive during a fetch: a hook that
// the GUI layer installs and that WebFetch calls at fixed points of every call.
#pragma once

#include <functional>

namespace moying {

// Installs the routine that processes the calling thread's pending window events (an empty
// function removes it). Safe to call from any thread at any time; a call already running
// the old hook finishes with it.
void SetProcessEventsHook(std::function<void()> hook);

// Runs the installed hook on the calling thread; does nothing when none is installed. An
// exception thrown by the hook ends the hook's run and goes no further.
void ProcessPendingEvents() noexcept;

}  // namespace moying
