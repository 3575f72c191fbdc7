#include "web/web_fetch.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "text/text_primitives.h"
#include "web/cookies.h"
#include "web/curl_handles.h"
#include "web/curl_ready.h"
#include "web/curl_share.h"
#include "web/curl_transfer.h"
#include "web/decode_page_text.h"
#include "web/fetch_errors.h"
#include "web/header_list.h"
#include "web/process_events_hook.h"
#include "web/request_address.h"
#include "web/request_headers.h"
#include "web/response_headers.h"

namespace moying {
namespace {

constexpr int kDefaultTimeoutMs = 30000;
// libcurl itself would follow a redirect loop for ever.
constexpr size_t kMaxRedirects = 10;
constexpr const char* kWebProtocols = "http,https";

// On the way out the calling thread processes its pending window events once for every
// step the call passed, failed or not, so a fetch on the GUI thread keeps the windows
// alive in proportion to its work. A failure to set credentials or the cookie or redirect
// option leaves at once.
class WayOut {
public:
    WayOut() = default;
    WayOut(const WayOut&) = delete;
    WayOut& operator=(const WayOut&) = delete;
    ~WayOut() {
        if (leaveAtOnce_) {
            return;
        }
        for (int i = 0; i < stepsPassed_; ++i) {
            ProcessPendingEvents();
        }
    }

    void Passed() { ++stepsPassed_; }
    void LeaveAtOnce() { leaveAtOnce_ = true; }

private:
    int stepsPassed_ = 0;
    bool leaveAtOnce_ = false;
};

bool Ok(CURLcode code) {
    return code == CURLE_OK;
}

bool BothGiven(const Text& user, const Text& secret) {
    return !user.empty() && !secret.empty();
}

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

bool SetServerCredentials(CURL* easy, const Text& userName, const Text& password) {
    return Ok(curl_easy_setopt(easy, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC))) &&
           Ok(curl_easy_setopt(easy, CURLOPT_USERNAME, userName.c_str())) &&
           Ok(curl_easy_setopt(easy, CURLOPT_PASSWORD, password.c_str()));
}

bool SetProxyCredentials(CURL* easy, const Text& userName, const Text& password) {
    return Ok(curl_easy_setopt(easy, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC))) &&
           Ok(curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, userName.c_str())) &&
           Ok(curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, password.c_str()));
}

bool SetRedirectOptions(CURL* easy, bool noRedirects) {
    // Redirects stay on the web: never to file:, ftp: or any other scheme.
    return Ok(curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, noRedirects ? 0L : 1L)) &&
           Ok(curl_easy_setopt(easy, CURLOPT_MAXREDIRS, static_cast<long>(kMaxRedirects))) &&
           Ok(curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, kWebProtocols));
}

// The header list of the thread's last fetch, made again only when the lines differ: every
// chapter of a book sends the same. nullptr when the lines make no list.
curl_slist* ThreadHeaderList(const Text& headerText) {
    struct Cached {
        Text text;
        CurlList list;
    };
    thread_local Cached cached;
    if (!cached.list || cached.text != headerText) {
        CurlList list;
        if (!MakeHeaderList(headerText, list)) {
            return nullptr;
        }
        cached.text = headerText;
        cached.list = std::move(list);
    }
    return cached.list.get();
}

}  // namespace

Text WebFetch(const Text& url, int method, const Text& body, Text* requestCookies,
              Text* responseCookies, const Text& extraHeaders, Text* responseHeaders,
              bool noRedirects, const Text& userName, const Text& password, const Text& proxy,
              const Text& proxyUserName, const Text& proxyPassword, int timeoutSeconds,
              Text* location, Text* statusText, Bytes* responseBytes,
              std::optional<bool> mergeCookies, FetchFailure* failure) {
    const bool merge = mergeCookies.value_or(true);
    WayOut wayOut;
    if (failure != nullptr) {
        *failure = {};
    }
    auto fail = [statusText, failure](FetchError error) {
        if (statusText != nullptr) {
            *statusText = FetchErrorText(error);
        }
        if (failure != nullptr) {
            *failure = {.kind = FetchFailureKind::kOther,
                        .httpStatus = 0,
                        .codeText = FetchErrorText(error)};
        }
        return Text();
    };

    if (!CurlReady()) {
        return fail(FetchError::kPlatform);
    }
    wayOut.Passed();

    const std::optional<std::string> address = PrepareRequestAddress(url);
    if (!address) {
        return fail(FetchError::kAddress);
    }
    wayOut.Passed();

    // The thread's handle, reset; of what a call used only the connection (and the name and
    // TLS session behind it) outlives the call, never a cookie or a cached page.
    const EasyHandleLease easy;
    if (easy.get() == nullptr || !SetSessionOptions(easy.get(), proxy)) {
        return fail(FetchError::kSession);
    }
    wayOut.Passed();

    if (!Ok(curl_easy_setopt(easy.get(), CURLOPT_URL, address->c_str()))) {
        return fail(FetchError::kConnection);
    }
    wayOut.Passed();

    if (!SetRequestOptions(easy.get(), method, body)) {
        return fail(FetchError::kRequest);
    }
    wayOut.Passed();

    const std::optional<long> timeoutMs = TimeoutMs(timeoutSeconds);
    if (!timeoutMs || !SetTimeouts(easy.get(), *timeoutMs)) {
        return fail(FetchError::kTimeouts);
    }
    wayOut.Passed();

    if ((BothGiven(userName, password) && !SetServerCredentials(easy.get(), userName, password)) ||
        (BothGiven(proxyUserName, proxyPassword) &&
         !SetProxyCredentials(easy.get(), proxyUserName, proxyPassword))) {
        wayOut.LeaveAtOnce();
        return fail(FetchError::kCredentials);
    }
    wayOut.Passed();

    // libcurl's cookie engine is off unless asked for, and it is never asked for: the
    // caller's variables are the only cookie store.
    wayOut.Passed();

    if (!SetRedirectOptions(easy.get(), noRedirects)) {
        wayOut.LeaveAtOnce();
        return fail(FetchError::kRedirectOption);
    }
    wayOut.Passed();

    const Text headerText =
        BuildRequestHeaders(extraHeaders, method, requestCookies ? *requestCookies : Text());
    CurlList ownHeaderList;
    curl_slist* headerList = nullptr;
    if (easy.ThreadsOwn()) {
        headerList = ThreadHeaderList(headerText);
    } else if (MakeHeaderList(headerText, ownHeaderList)) {
        headerList = ownHeaderList.get();
    }
    if (headerList == nullptr ||
        !Ok(curl_easy_setopt(easy.get(), CURLOPT_HTTPHEADER, headerList))) {
        return fail(FetchError::kHeaders);
    }
    wayOut.Passed();

    const bool sendsBody = method != kMethodHead && (method == kMethodPost || !body.empty());
    TransferOutcome outcome =
        RunTransfer(easy.get(), TransferPlan{.stallTimeout = std::chrono::milliseconds(*timeoutMs),
                                             .followRedirects = !noRedirects,
                                             .maxRedirects = kMaxRedirects,
                                             .uploadBytes = sendsBody ? body.size() : 0});
    if (outcome.error == FetchError::kSend || outcome.error == FetchError::kNoResponse) {
        return fail(*outcome.error);
    }
    if (outcome.error == FetchError::kRead) {
        // What arrived is kept and the call goes on as if the body were complete.
        fail(FetchError::kRead);
        if (failure != nullptr) {
            *failure = {};
        }
    }
    wayOut.Passed();

    if (!outcome.haveHeaders) {
        return {};
    }
    const Text headers = NormaliseSetCookie(outcome.headerBlock);
    if (responseHeaders != nullptr) {
        *responseHeaders = headers;
    }
    if (statusText != nullptr) {
        *statusText = StatusTextOf(headers);
    }
    if (failure != nullptr) {
        const int status = static_cast<int>(DecimalValue(StatusTextOf(headers).substr(0, 3)));
        if (status >= 400) {
            *failure = {
                .kind = FetchFailureKind::kHttpStatus, .httpStatus = status, .codeText = {}};
        }
    }

    Text ownCookies;
    Text& cookies = responseCookies != nullptr ? *responseCookies : ownCookies;
    const std::optional<Text> locationValue = WalkResponseHeaders(headers, cookies);
    if (location != nullptr && locationValue) {
        *location = *locationValue;
    }
    wayOut.Passed();

    if (merge && requestCookies != nullptr) {
        Text merged = MergeCookies(*requestCookies, cookies);
        cookies = std::move(merged);
    }

    Text result = DecodePageText(outcome.body);
    if (responseBytes != nullptr) {
        *responseBytes = std::move(outcome.body);
    }
    wayOut.Passed();
    return result;
}

}  // namespace moying
