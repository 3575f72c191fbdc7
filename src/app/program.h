// The whole run of the program, from start-up to the end of the process.
#pragma once

#include "app/site_addresses.h"

namespace moying {

// Starts the GUI runtime, registers ReleaseGlobals, opens the search window and runs the
// message loop until that window closes; then runs the exit routines and ends the process
// with code 0, without waiting for workers.
[[noreturn]] void RunProgram(int argc, char** argv, const SiteAddresses& sites);

}  // namespace moying
