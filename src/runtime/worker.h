// Worker threads: started with a routine, then left alone.
#pragma once

#include <functional>

namespace moying {

// Runs routine on a new detached thread; nothing waits for it, orders it or cancels it. When
// no thread can be started the routine does not run.
void StartWorker(std::function<void()> routine);

// The number of started routines that have not returned yet.
int RunningWorkerCount();

}  // namespace moying
