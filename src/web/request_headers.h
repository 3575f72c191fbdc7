// The request line's verb and the header text that every fetch sends.
#pragma once

#include "text/text.h"

namespace moying {

inline constexpr int kMethodGet = 0;
inline constexpr int kMethodPost = 1;
inline constexpr int kMethodHead = 2;

// "GET", "POST", "HEAD", "PUT", "OPTIONS", "DELETE", "TRACE" or "CONNECT" for method 0 to
// 7; "GET" for any other value.
const char* RequestVerb(int method);

// The caller's extraHeaders (followed by CR LF when not empty), then each default line
// whose key the text built so far lacks, every appended line ending in CR LF. The keys are
// searched as substrings anywhere, ignoring letter case except for "Content-Type:"; the
// content-type line belongs to POST only, the cookie line to a non-empty cookie text.
Text BuildRequestHeaders(const Text& extraHeaders, int method, const Text& requestCookies);

}  // namespace moying
