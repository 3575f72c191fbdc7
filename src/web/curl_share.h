// What fetches share between them: open connections (one per host and port, reused while the
// server keeps them), resolved names and TLS sessions. Nothing of a request or response is
// kept: no cookies, no cached pages.
#pragma once

#include <curl/curl.h>

namespace moying {

// The share every fetch joins, safe to use from any number of threads at once; nullptr when
// libcurl could not make one (fetches then open a connection each). Made on first use and
// never released: workers may still be fetching while the program ends.
CURLSH* SharedConnections();

}  // namespace moying
