// WebFetch: the program's one way to the network. One HTTP or HTTPS request per call (and one
// per redirect followed); only the thread's open connections, resolved names and TLS sessions
// are kept between calls (see curl_share.h), so that the next request to the same host skips
// connecting.
#pragma once

#include <optional>

#include "text/text.h"
#include "web/fetch_failure.h"

namespace moying {

// Fetches url and returns the page text (the body decoded by DecodePageText); empty text
// after a failure.
//
// Every parameter after url may be left out. An output is a pointer to the caller's
// variable; nullptr means "not passed" and the output is written nowhere. requestCookies is
// in-out and its presence matters: nullptr means not passed, so no merge happens;
// mergeCookies left out (nullopt) counts as true.
//
//  method          index into GET, POST, HEAD, PUT, OPTIONS, DELETE, TRACE, CONNECT; any
//                  other value is GET. HEAD sends no body and returns empty text.
//  body            sent as its bytes, for any verb but HEAD, when not empty.
//  requestCookies  sent on a "Cookie: " line unless extraHeaders has one; after a merge it
//                  holds the merged cookies.
//  responseCookies the response's cookies appended as "name=value; " entries, the last
//                  two bytes then cut; after a merge the merged cookies.
//  extraHeaders    the caller's header lines, separated by CR LF, without a final CR LF;
//                  the default lines are added only for the keys these lack.
//  responseHeaders the final response's raw header block (status line first, CR LF
//                  between lines, an empty line at the end), "Set-Cookie" in that case.
//  noRedirects     the redirect response itself is returned (see location); otherwise
//                  up to 10 http and https redirects are followed as libcurl follows them,
//                  one request each; one not followed comes back as with noRedirects.
//  userName, password, proxyUserName, proxyPassword
//                  Basic credentials, each pair used only when both are not empty.
//  proxy           proxy address; empty means a direct connection.
//  timeoutSeconds  the time-out of each phase (connecting, and a stall while sending or
//                  receiving); 0 or less means 30 seconds.
//  location        the value of the last "Location: " line of the response, as written.
//  statusText      after a response its status code and reason ("404 Not Found"), after
//                  a failure the error text of the step that failed (700 to 714).
//  responseBytes   the raw body, every byte as received.
//  failure         why no page came: the kind of failure (from libcurl's result: refused,
//                  host not found, timed out, TLS, other) with the failed step's text, or
//                  an error status of the response; kNone when a response arrived with a
//                  status below 400.
//
// A body that breaks or stalls part-way counts as read up to there: the call goes on with
// what arrived, and statusText then holds the response's status.
//
// The call blocks its thread until the response is in or the fetch fails. On the thread that
// runs the windows (see fetch_thread.h) it is a programming error: the call writes so to
// stderr and fails at once with 714, without touching the network.
Text WebFetch(const Text& url, int method = 0, const Text& body = {},
              Text* requestCookies = nullptr, Text* responseCookies = nullptr,
              const Text& extraHeaders = {}, Text* responseHeaders = nullptr,
              bool noRedirects = false, const Text& userName = {}, const Text& password = {},
              const Text& proxy = {}, const Text& proxyUserName = {},
              const Text& proxyPassword = {}, int timeoutSeconds = 0, Text* location = nullptr,
              Text* statusText = nullptr, Bytes* responseBytes = nullptr,
              std::optional<bool> mergeCookies = std::nullopt, FetchFailure* failure = nullptr);

// WebFetch with the address alone, telling why no page came.
Text FetchPage(const Text& url, FetchFailure& failure);

}  // namespace moying
