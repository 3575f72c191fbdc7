// Worker threads: started with a routine, then left alone.
#pragma once

#include <functional>
#include <string>

namespace moying {

// Called on the worker itself when its routine throws, with what the exception said; it reaches
// its window through a GuiRef, so that the window can say so and put itself back in order.
using WorkerFailureReport = std::function<void(const std::string& error)>;

// Runs routine on a new detached thread; nothing waits for it, orders it or cancels it. When
// no thread can be started the routine does not run. A routine that throws ends only its
// worker: the failure is written to stderr with what (what the worker was doing, in a few
// words), then reported.
void StartWorker(std::string what, std::function<void()> routine, WorkerFailureReport report = {});

// The number of started routines that have not returned yet.
int RunningWorkerCount();

}  // namespace moying
