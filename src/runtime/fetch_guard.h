// The hook the web layer calls at fixed points of every fetch.
#pragma once

namespace moying {

// Fetches run on workers only: the GUI thread never waits for the network, and processing
// window events inside a fetch would be a nested event loop. On a worker it does nothing; on
// the GUI thread it asserts.
void CheckFetchOffGuiThread();

}  // namespace moying
