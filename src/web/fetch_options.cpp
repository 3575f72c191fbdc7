#include "web/fetch_options.h"

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

#include "web/curl_share.h"
#include "web/request_headers.h"

namespace moying {
namespace {

constexpr int kDefaultTimeoutMs = 30000;
constexpr const char* kWebProtocols = "http,https";

bool Ok(CURLcode code) {
    return code == CURLE_OK;
}

}  // namespace

bool SetSessionOptions(CURL* easy, const Text& proxy) {
    // An empty proxy text switches proxies off, also those named by the environment; an
    // empty no-proxy list keeps the environment from exempting hosts from ours.
    if (!Ok(curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L)) ||
        !Ok(curl_easy_setopt(easy, CURLOPT_PROXY, proxy.c_str())) ||
        !Ok(curl_easy_setopt(easy, CURLOPT_NOPROXY, ""))) {
        return false;
    }
    // Certificates are checked against the system's authorities, or against those of the file
    // SSL_CERT_FILE names, as OpenSSL's own tools read it.
    const char* authorities = std::getenv("SSL_CERT_FILE");
    if (authorities != nullptr && *authorities != '\0' &&
        !Ok(curl_easy_setopt(easy, CURLOPT_CAINFO, authorities))) {
        return false;
    }
    // Names and TLS sessions learnt on one thread spare the others a lookup and a full
    // handshake.
    if (CURLSH* share = SharedNamesAndSessions()) {
        return Ok(curl_easy_setopt(easy, CURLOPT_SHARE, share));
    }
    return true;
}

bool SetRequestOptions(CURL* easy, int method, const Text& body) {
    // HTTP/1.1 keeps the status line in the form "HTTP/1.1 200 OK" that the status text
    // is cut from. No Accept-Encoding of libcurl's own: the body comes back as sent.
    bool ok = Ok(curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1)) &&
              Ok(curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, kWebProtocols)) &&
              Ok(curl_easy_setopt(easy, CURLOPT_HTTP_CONTENT_DECODING, 0L)) &&
              Ok(curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L));
    if (!ok) {
        return false;
    }
    if (method == kMethodHead) {
        return Ok(curl_easy_setopt(easy, CURLOPT_NOBODY, 1L));
    }
    if (method == kMethodPost || !body.empty()) {
        ok = Ok(curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                                 static_cast<curl_off_t>(body.size()))) &&
             Ok(curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.data()));
    }
    if (ok && method != kMethodPost) {
        const std::string verb = RequestVerb(method);
        // A plain GET without a body needs no custom verb.
        if (verb != "GET" || !body.empty()) {
            ok = Ok(curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, verb.c_str()));
        }
    }
    return ok;
}

// The time-out in milliseconds; nothing when it does not fit the 32-bit value the
// transport takes.
std::optional<long> TimeoutMs(int timeoutSeconds) {
    if (timeoutSeconds <= 0) {
        return kDefaultTimeoutMs;
    }
    const std::int64_t ms = std::int64_t{timeoutSeconds} * 1000;
    if (ms > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<long>(ms);
}

bool SetTimeouts(CURL* easy, long timeoutMs) {
    // Covers name resolution, the TCP connect, TLS and a proxy tunnel; stalls after that are
    // the transfer's to detect.
    return Ok(curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs));
}

bool SetRedirectOptions(CURL* easy) {
    // Redirects are followed one request at a time (see FollowRedirects): libcurl following
    // them itself skips the body of a redirect and would have to ask again for a redirect it
    // then finds it cannot follow.
    return Ok(curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L));
}

}  // namespace moying
