#include "web/download_loop.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "web/curl_ready.h"
#include "web/fetch_options.h"
#include "web/header_list.h"
#include "web/request_address.h"
#include "web/request_headers.h"

namespace moying {
namespace {

// How many redirects a request follows, as WebFetch follows them.
constexpr std::size_t kMaxRedirects = 10;
// The longest the loop sleeps without looking at the clock.
constexpr auto kLongestSleep = std::chrono::milliseconds(1000);
// How many pages that came, and for how long, answer a request for them again.
constexpr std::size_t kRecentPages = 8;
constexpr auto kRecentFor = std::chrono::seconds(30);

bool Ok(CURLcode code) {
    return code == CURLE_OK;
}

bool IsRateLimit(const FetchFailure& failure) {
    return failure.kind == FetchFailureKind::kHttpStatus &&
           (failure.httpStatus == 429 || failure.httpStatus == 503);
}

// A failure that a later try may not meet: the network or the server's side of it.
bool IsTransient(const FetchFailure& failure) {
    switch (failure.kind) {
        case FetchFailureKind::kRefused:
        case FetchFailureKind::kHostNotFound:
        case FetchFailureKind::kTimedOut:
        case FetchFailureKind::kOther:
            return true;
        case FetchFailureKind::kHttpStatus:
            return failure.httpStatus >= 500;
        case FetchFailureKind::kNone:
        case FetchFailureKind::kTls:
            return false;
    }
    return false;
}

// A secure site that offers HTTP/2 carries the chapters over one connection, a request per
// stream; a transfer waits for the handshake to tell before it opens another connection. A
// plain one keeps HTTP/1.1, where waiting would only hold the next transfer until the first
// response.
bool OfferHttp2(CURL* easy, const std::string& address) {
    if (!address.starts_with("https:")) {
        return true;
    }
    return Ok(curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_2TLS)) &&
           Ok(curl_easy_setopt(easy, CURLOPT_PIPEWAIT, 1L));
}

void Call(const std::vector<DownloadWaiter>& waiters, const DownloadAnswer& answer) {
    for (const DownloadWaiter& waiter : waiters) {
        try {
            waiter(answer);
        } catch (...) {
            // One caller's fault must not end the download of the others.
        }
    }
}

}  // namespace

DownloadLoop::DownloadLoop(const DownloadPolicy& policy, DownloadEngine::PausedCallback onPaused)
    : policy_(Sanitised(policy)), onPaused_(std::move(onPaused)), hosts_(policy_) {
    timeoutMs_ = TimeoutMs(policy_.timeoutSeconds).value_or(30000);
    if (!CurlReady()) {
        return;
    }
    // Every chapter sends the lines FetchPage sends.
    if (!MakeHeaderList(BuildRequestHeaders({}, kMethodGet, {}), headers_)) {
        return;
    }
    multi_ = curl_multi_init();
    if (multi_ == nullptr) {
        return;
    }
    // HTTP/2 sites carry the requests to one host over one connection; for the others,
    // libcurl keeps each host to the policy's count and the loop starts no more than that.
    const bool ok =
        curl_multi_setopt(multi_, CURLMOPT_PIPELINING, CURLPIPE_MULTIPLEX) == CURLM_OK &&
        curl_multi_setopt(multi_, CURLMOPT_MAX_HOST_CONNECTIONS,
                          static_cast<long>(policy_.connectionsPerHost)) == CURLM_OK;
    if (!ok) {
        curl_multi_cleanup(multi_);
        multi_ = nullptr;
    }
}

DownloadLoop::~DownloadLoop() {
    StopEverything();
    if (multi_ != nullptr) {
        curl_multi_cleanup(multi_);
    }
}

void DownloadLoop::PostWant(const Text& url, DownloadPriority priority, DownloadWaiter waiter) {
    {
        const std::lock_guard lock(mutex_);
        inbox_.wants.push_back({.url = url, .priority = priority, .waiter = std::move(waiter)});
    }
    Wake();
}

void DownloadLoop::PostResume() {
    {
        const std::lock_guard lock(mutex_);
        inbox_.resume = true;
    }
    Wake();
}

void DownloadLoop::PostStop() {
    {
        const std::lock_guard lock(mutex_);
        inbox_.stop = true;
    }
    Wake();
}

void DownloadLoop::PostQuit() {
    {
        const std::lock_guard lock(mutex_);
        inbox_.quit = true;
    }
    Wake();
}

void DownloadLoop::Wake() {
    if (multi_ != nullptr) {
        curl_multi_wakeup(multi_);
    }
    posted_.notify_one();
}

DownloadLoop::Inbox DownloadLoop::TakeInbox() {
    const std::lock_guard lock(mutex_);
    return std::exchange(inbox_, {});
}

void DownloadLoop::Run() {
    while (Apply(TakeInbox())) {
        StartWhatMay();
        if (multi_ != nullptr) {
            int running = 0;
            curl_multi_perform(multi_, &running);
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
                if (message->msg == CURLMSG_DONE) {
                    Done(message->easy_handle, message->data.result);
                }
            }
            StartWhatMay();
        }
        WaitForWork();
    }
    StopEverything();
}

bool DownloadLoop::Apply(Inbox inbox) {
    if (inbox.quit) {
        // Those asked for at the very end are answered with the rest.
        for (const Wanted& wanted : inbox.wants) {
            Call({wanted.waiter}, StoppedAnswer());
        }
        return false;
    }
    if (inbox.stop) {
        stopped_ = true;
        StopEverything();
    }
    if (inbox.resume) {
        hosts_.ResumeAll();
    }
    for (const Wanted& wanted : inbox.wants) {
        Join(wanted);
    }
    return true;
}

void DownloadLoop::Join(const Wanted& wanted) {
    if (stopped_) {
        Call({wanted.waiter}, StoppedAnswer());
        return;
    }
    if (multi_ == nullptr) {
        Call({wanted.waiter}, FailedStep(FetchError::kPlatform));
        return;
    }
    const std::optional<std::string> address = PrepareRequestAddress(wanted.url);
    const std::string host = address ? HostKeyOf(*address) : std::string();
    if (host.empty()) {
        Call({wanted.waiter}, FailedStep(FetchError::kAddress));
        return;
    }
    const Clock::time_point now = Clock::now();
    for (const Recent& recent : recent_) {
        if (wanted.priority != DownloadPriority::kAfresh && recent.address == *address &&
            now - recent.came < kRecentFor) {
            Call({wanted.waiter}, recent.answer);
            return;
        }
    }
    queue_.Join(*address, host, wanted.priority != DownloadPriority::kQueued, wanted.waiter);
}

void DownloadLoop::StartWhatMay() {
    const auto hostOpen = [this, now = Clock::now()](const DownloadRequest& request) {
        return hosts_.MayStart(request.host, now);
    };
    while (DownloadRequest* request = queue_.Next(Clock::now(), hostOpen)) {
        Start(*request);
    }
}

void DownloadLoop::Start(DownloadRequest& request) {
    Flight flight{.address = request.address,
                  .host = request.host,
                  .easy = CurlEasy(curl_easy_init()),
                  .chain = std::make_unique<RedirectChain>(request.address, false),
                  .followed = 0,
                  .transfer = nullptr};
    CURL* easy = flight.easy.get();
    // The options FetchPage sets, step by step, with its error of each step.
    std::optional<FetchError> error;
    if (easy == nullptr || !SetSessionOptions(easy, {})) {
        error = FetchError::kSession;
    } else if (!Ok(curl_easy_setopt(easy, CURLOPT_URL, request.address.c_str()))) {
        error = FetchError::kConnection;
    } else if (!SetRequestOptions(easy, kMethodGet, {}) || !OfferHttp2(easy, request.address)) {
        error = FetchError::kRequest;
    } else if (!SetTimeouts(easy, timeoutMs_)) {
        error = FetchError::kTimeouts;
    } else if (!SetRedirectOptions(easy)) {
        error = FetchError::kRedirectOption;
    } else if (!Ok(curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers_.get()))) {
        error = FetchError::kHeaders;
    }
    if (error) {
        Answer(request.address, FailedStep(*error));
        return;
    }
    const auto [at, made] = flights_.emplace(easy, std::move(flight));
    if (!Launch(at->second)) {
        flights_.erase(at);
        Answer(request.address, FailedStep(FetchError::kSend));
        return;
    }
    request.inFlight = true;
    hosts_.Started(request.host, Clock::now());
}

bool DownloadLoop::Launch(Flight& flight) {
    RedirectChain* chain = flight.chain.get();
    std::size_t* followed = &flight.followed;
    TransferPlan plan{.stallTimeout = std::chrono::milliseconds(timeoutMs_)};
    plan.follows = [chain, followed](std::string_view target) {
        return *followed < kMaxRedirects && chain->Follows(target);
    };
    flight.transfer = std::make_unique<RecordedTransfer>(std::move(plan));
    return flight.transfer->Attach(flight.easy.get()) &&
           curl_multi_add_handle(multi_, flight.easy.get()) == CURLM_OK;
}

void DownloadLoop::Done(CURL* easy, CURLcode code) {
    const auto at = flights_.find(easy);
    if (at == flights_.end()) {
        return;
    }
    Flight& flight = at->second;
    TransferOutcome outcome = flight.transfer->Finish(easy, code);
    curl_multi_remove_handle(multi_, easy);

    // A redirect is followed as FetchPage follows it: one request per hop, on the same
    // handle.
    if (outcome.followed && (!outcome.error || outcome.error == FetchError::kRead)) {
        if (const std::optional<RedirectHop> hop = flight.chain->Follow(*outcome.redirectTarget)) {
            ++flight.followed;
            if (outcome.error) {
                outcome.error = FetchError::kSend;  // the way on is lost
            } else if (Ok(curl_easy_setopt(easy, CURLOPT_URL, hop->url.c_str())) &&
                       Launch(flight)) {
                return;
            } else {
                outcome = {};
                outcome.error = FetchError::kRedirectOption;
            }
        }
    }

    curl_off_t retryAfter = 0;
    if (!Ok(curl_easy_getinfo(easy, CURLINFO_RETRY_AFTER, &retryAfter))) {
        retryAfter = 0;
    }
    const std::string address = flight.address;
    const std::string host = flight.host;
    flights_.erase(at);
    hosts_.Ended(host);
    Settle(address, host, AnswerOf(outcome), static_cast<long>(retryAfter));
}

void DownloadLoop::Settle(const std::string& address, const std::string& host,
                          const DownloadAnswer& answer, long retryAfterSeconds) {
    DownloadRequest* request = queue_.Find(address);
    if (request == nullptr) {
        return;
    }
    request->inFlight = false;
    const Clock::time_point now = Clock::now();
    const FetchFailure& failure = answer.failure;
    if (IsRateLimit(failure)) {
        // Asked to slow down: the chapter waits its turn again, using up none of its tries. A
        // person waiting for it is told at once instead; the host slows down all the same.
        const auto wait = retryAfterSeconds > 0
                              ? std::chrono::milliseconds(std::chrono::seconds(retryAfterSeconds))
                              : BackOff(policy_, hosts_.FailuresInRow(host) + 1);
        const bool pauses = hosts_.RateLimited(host, now + wait);
        if (request->urgent) {
            Answer(address, answer);
        }
        if (pauses) {
            Pause(host, failure);
        }
        return;
    }
    if (IsTransient(failure)) {
        ++request->failedTries;
        const bool pauses = hosts_.Failed(host);
        // A person waiting for the chapter hears of the failure at once and may ask again.
        const bool triesLeft = !request->urgent && request->failedTries < policy_.tries;
        if (triesLeft) {
            request->notBefore = now + BackOff(policy_, request->failedTries);
        } else {
            Answer(address, answer);
        }
        if (pauses) {
            Pause(host, failure);
        }
        return;
    }
    if (failure.kind == FetchFailureKind::kTls) {
        if (hosts_.Failed(host)) {
            Pause(host, failure);
        }
    } else {
        hosts_.Answered(host);
    }
    Answer(address, answer);
}

void DownloadLoop::Pause(const std::string& host, const FetchFailure& last) {
    if (!onPaused_) {
        return;
    }
    try {
        onPaused_(host, last);
    } catch (...) {
        // The host stays paused whatever the callback did.
    }
}

void DownloadLoop::Answer(const std::string& address, const DownloadAnswer& answer) {
    if (!answer.failure.Failed() && !answer.stopped) {
        recent_.push_back({address, answer, Clock::now()});
        if (recent_.size() > kRecentPages) {
            recent_.pop_front();
        }
    }
    Call(queue_.Take(address), answer);
}

void DownloadLoop::StopEverything() {
    // Transfers in flight are cut: their handles leave the multi handle unfinished.
    for (auto& [easy, flight] : flights_) {
        if (multi_ != nullptr) {
            curl_multi_remove_handle(multi_, easy);
        }
        hosts_.Ended(flight.host);
    }
    flights_.clear();
    Call(queue_.TakeAll(), StoppedAnswer());
}

void DownloadLoop::WaitForWork() {
    const Clock::time_point now = Clock::now();
    const std::optional<Clock::time_point> wake = queue_.NextWake(
        now, [this](const DownloadRequest& request) { return hosts_.OpensAt(request.host); });
    auto sleep = std::chrono::duration_cast<std::chrono::milliseconds>(kLongestSleep);
    if (wake) {
        // Rounded up, so that the loop does not wake a moment too early and spin.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*wake - now);
        sleep = std::min(sleep, left);
    }
    if (multi_ != nullptr) {
        curl_multi_poll(multi_, nullptr, 0, static_cast<int>(sleep.count()), nullptr);
        return;
    }
    std::unique_lock lock(mutex_);
    posted_.wait_for(lock, sleep, [this] {
        return !inbox_.wants.empty() || inbox_.resume || inbox_.stop || inbox_.quit;
    });
}

}  // namespace moying
