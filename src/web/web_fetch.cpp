#include "web/web_fetch.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "web/cookies.h"
#include "web/curl_handles.h"
#include "web/curl_ready.h"
#include "web/curl_share.h"
#include "web/curl_transfer.h"
#include "web/decode_page_text.h"
#include "web/fetch_errors.h"
#include "web/fetch_options.h"
#include "web/fetch_thread.h"
#include "web/header_list.h"
#include "web/redirect_chain.h"
#include "web/request_address.h"
#include "web/request_headers.h"
#include "web/response_headers.h"

namespace moying {
namespace {

// How many redirects a fetch follows; the response after the last is final.
constexpr size_t kMaxRedirects = 10;

bool Ok(CURLcode code) {
    return code == CURLE_OK;
}

bool BothGiven(const Text& user, const Text& secret) {
    return !user.empty() && !secret.empty();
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

// The request header list of one hop. A redirect to another host, port or scheme leaves the
// caller's "Cookie:" and "Authorization:" lines behind, and one to another host the caller's
// "Host:" line, as libcurl does when it follows; nullptr when libcurl cannot take the list.
curl_slist* HopHeaderList(const RedirectHop& hop, const Text& headerText, curl_slist* firstList,
                          CurlList& own) {
    std::vector<std::string_view> withheld;
    if (!hop.onFirstOrigin) {
        withheld = {"Cookie:", "Authorization:"};
    }
    if (!hop.onFirstHost) {
        withheld.push_back("Host:");
    }
    if (withheld.empty()) {
        return firstList;
    }
    CurlList list;
    if (!MakeHeaderList(headerText, list, withheld)) {
        return nullptr;
    }
    own = std::move(list);
    return own.get();
}

// What every request of a fetch sends, to set up the requests that redirects lead to.
struct HopSetup {
    const std::string& address;
    bool sendsBody;
    const Text& userName;
    const Text& password;
    const Text& headerText;
    curl_slist* headerList;
};

// Runs the request, and unless noRedirects each redirect it leads to, as libcurl follows
// them: up to kMaxRedirects, http and https only, a POST turned into a GET by a 301, 302 or
// 303, credentials and the caller's cookie and authorization lines only to the first host,
// port and scheme. Every hop is one request; a redirect that is not followed is the final
// response, body and all.
TransferOutcome FetchFollowingRedirects(CURL* easy, const HopSetup& request, TransferPlan plan,
                                        bool noRedirects) {
    if (noRedirects) {
        return RunTransfer(easy, plan);
    }
    const bool ownCredentials = BothGiven(request.userName, request.password);
    RedirectChain chain(request.address, ownCredentials);
    size_t followed = 0;
    plan.follows = [&chain, &followed](std::string_view target) {
        return followed < kMaxRedirects && chain.Follows(target);
    };
    TransferOutcome outcome = RunTransfer(easy, plan);
    bool sendsBody = request.sendsBody;
    CurlList hopHeaders;
    while (outcome.followed && (!outcome.error || outcome.error == FetchError::kRead)) {
        const std::optional<RedirectHop> hop = chain.Follow(*outcome.redirectTarget);
        if (!hop) {
            break;
        }
        ++followed;
        if (outcome.error) {
            // The body of a redirect to follow broke: the way on is lost.
            outcome.error = FetchError::kSend;
            return outcome;
        }
        const int status = outcome.status;
        outcome = {};
        bool ok = true;
        if (sendsBody && status >= 301 && status <= 303) {
            // A custom verb stays; only the body is dropped.
            sendsBody = false;
            plan.uploadBytes = 0;
            ok = Ok(curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L));
        }
        const bool credentials = ownCredentials && hop->onFirstOrigin && hop->credentialsKept;
        curl_slist* headerList =
            HopHeaderList(*hop, request.headerText, request.headerList, hopHeaders);
        ok = ok && headerList != nullptr &&
             Ok(curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headerList)) &&
             Ok(curl_easy_setopt(easy, CURLOPT_URL, hop->url.c_str())) &&
             Ok(curl_easy_setopt(easy, CURLOPT_USERNAME,
                                 credentials ? request.userName.c_str() : nullptr)) &&
             Ok(curl_easy_setopt(easy, CURLOPT_PASSWORD,
                                 credentials ? request.password.c_str() : nullptr));
        if (!ok) {
            outcome.error = FetchError::kRedirectOption;
            return outcome;
        }
        outcome = RunTransfer(easy, plan);
    }
    return outcome;
}

void ReportWindowThreadFetch(const Text& url) {
    std::fprintf(stderr,
                 "moying: a fetch of %s was asked for on the GUI thread and refused; fetches "
                 "belong on workers\n",
                 url.c_str());
}

}  // namespace

Text WebFetch(const Text& url, int method, const Text& body, Text* requestCookies,
              Text* responseCookies, const Text& extraHeaders, Text* responseHeaders,
              bool noRedirects, const Text& userName, const Text& password, const Text& proxy,
              const Text& proxyUserName, const Text& proxyPassword, int timeoutSeconds,
              Text* location, Text* statusText, Bytes* responseBytes,
              std::optional<bool> mergeCookies, FetchFailure* failure) {
    if (failure != nullptr) {
        *failure = {};
    }
    auto fail = [statusText, failure](FetchError error,
                                      FetchFailureKind kind = FetchFailureKind::kOther) {
        if (statusText != nullptr) {
            *statusText = FetchErrorText(error);
        }
        if (failure != nullptr) {
            *failure = {.kind = kind, .httpStatus = 0, .codeText = FetchErrorText(error)};
        }
        return Text();
    };

    // Checked in every build: a fetch there would freeze the windows until the network
    // answers, and nothing can make that right later.
    if (OnWindowThread()) {
        ReportWindowThreadFetch(url);
        return fail(FetchError::kWindowThread);
    }
    const bool merge = mergeCookies.value_or(true);

    if (!CurlReady()) {
        return fail(FetchError::kPlatform);
    }

    const std::optional<std::string> address = PrepareRequestAddress(url);
    if (!address) {
        return fail(FetchError::kAddress);
    }

    // The thread's handle, reset; of what a call used only the connection (and the name and
    // TLS session behind it) outlives the call, never a cookie or a cached page.
    const EasyHandleLease easy;
    if (easy.get() == nullptr || !SetSessionOptions(easy.get(), proxy)) {
        return fail(FetchError::kSession);
    }

    if (!Ok(curl_easy_setopt(easy.get(), CURLOPT_URL, address->c_str()))) {
        return fail(FetchError::kConnection);
    }

    if (!SetRequestOptions(easy.get(), method, body)) {
        return fail(FetchError::kRequest);
    }

    const std::optional<long> timeoutMs = TimeoutMs(timeoutSeconds);
    if (!timeoutMs || !SetTimeouts(easy.get(), *timeoutMs)) {
        return fail(FetchError::kTimeouts);
    }

    if ((BothGiven(userName, password) && !SetServerCredentials(easy.get(), userName, password)) ||
        (BothGiven(proxyUserName, proxyPassword) &&
         !SetProxyCredentials(easy.get(), proxyUserName, proxyPassword))) {
        return fail(FetchError::kCredentials);
    }

    // libcurl's cookie engine is off unless asked for, and it is never asked for: the
    // caller's variables are the only cookie store.

    if (!SetRedirectOptions(easy.get())) {
        return fail(FetchError::kRedirectOption);
    }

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

    const bool sendsBody = method != kMethodHead && (method == kMethodPost || !body.empty());
    TransferOutcome outcome =
        FetchFollowingRedirects(easy.get(),
                                HopSetup{.address = *address,
                                         .sendsBody = sendsBody,
                                         .userName = userName,
                                         .password = password,
                                         .headerText = headerText,
                                         .headerList = headerList},
                                TransferPlan{.stallTimeout = std::chrono::milliseconds(*timeoutMs),
                                             .uploadBytes = sendsBody ? body.size() : 0},
                                noRedirects);
    if (outcome.error == FetchError::kSend || outcome.error == FetchError::kNoResponse) {
        return fail(*outcome.error, FailureKindOf(outcome.code, outcome.stalled));
    }
    if (outcome.error && outcome.error != FetchError::kRead) {
        return fail(*outcome.error);
    }
    if (outcome.error == FetchError::kRead && statusText != nullptr) {
        // What arrived is kept and the call goes on as if the body were complete; the
        // response's status replaces this text below.
        *statusText = FetchErrorText(FetchError::kRead);
    }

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
    if (failure != nullptr && outcome.status >= 400) {
        *failure = {
            .kind = FetchFailureKind::kHttpStatus, .httpStatus = outcome.status, .codeText = {}};
    }

    Text ownCookies;
    Text& cookies = responseCookies != nullptr ? *responseCookies : ownCookies;
    const std::optional<Text> locationValue = WalkResponseHeaders(headers, cookies);
    if (location != nullptr && locationValue) {
        *location = *locationValue;
    }

    if (merge && requestCookies != nullptr) {
        Text merged = MergeCookies(*requestCookies, cookies);
        cookies = std::move(merged);
    }

    Text result = DecodePageText(outcome.body);
    if (responseBytes != nullptr) {
        *responseBytes = std::move(outcome.body);
    }
    return result;
}

Text FetchPage(const Text& url, FetchFailure& failure) {
    return WebFetch(url, 0, {}, nullptr, nullptr, {}, nullptr, false, {}, {}, {}, {}, {}, 0,
                    nullptr, nullptr, nullptr, std::nullopt, &failure);
}

}  // namespace moying
