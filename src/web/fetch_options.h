// The libcurl options every page fetch sets the same way, for WebFetch's requests and for
// those of a whole-book download alike.
#pragma once

#include <curl/curl.h>

#include <optional>

#include "text/text.h"

namespace moying {

// No signals, the proxy (empty: a direct connection, whatever the environment names), the
// certificate authorities, and the names and TLS sessions shared between threads.
bool SetSessionOptions(CURL* easy, const Text& proxy);

// HTTP/1.1, http and https only, the body as sent, and the verb and body of method (see
// RequestVerb).
bool SetRequestOptions(CURL* easy, int method, const Text& body);

// The time-out in milliseconds (0 or less: 30 seconds); nothing when it does not fit the
// 32-bit value the transport takes.
std::optional<long> TimeoutMs(int timeoutSeconds);

// The connect phase's time-out; stalls after that are the transfer's to detect.
bool SetTimeouts(CURL* easy, long timeoutMs);

// libcurl's own redirect following off: redirects are followed one request at a time.
bool SetRedirectOptions(CURL* easy);

}  // namespace moying
