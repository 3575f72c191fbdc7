// The one-time set-up libcurl needs before the first handle is made.
#pragma once

namespace moying {

// Makes libcurl ready for use; safe to call from any thread, any number of times. False
// when libcurl cannot be used at all (no global set-up, or no HTTP support built in).
bool CurlReady();

}  // namespace moying
