#include "web/curl_transfer.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "text/find_text.h"
#include "text/text_primitives.h"

namespace moying {
namespace {

using Clock = std::chrono::steady_clock;

// Where the transfer stands; a failure is charged to the step it interrupted.
enum class Phase {
    kConnecting,        // name resolution, connect, TLS, proxy tunnel
    kAwaitingResponse,  // the request is on its way; no response line yet
    kReceivingHeaders,  // inside a response header block
    kReceivingBody,     // the response's body
};

std::string_view WithoutLineEnd(std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.remove_suffix(1);
    }
    return line;
}

// The status code of "HTTP/1.1 302 Found", or 0 when the line has none.
int StatusCode(std::string_view statusLine) {
    const size_t blank = statusLine.find(' ');
    if (blank == std::string_view::npos || statusLine.size() < blank + 4) {
        return 0;
    }
    int code = 0;
    for (size_t i = blank + 1; i < blank + 4; ++i) {
        if (statusLine[i] < '0' || statusLine[i] > '9') {
            return 0;
        }
        code = code * 10 + (statusLine[i] - '0');
    }
    return code;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// The first "Location:" line with a value gives the target, as libcurl takes it.
std::optional<std::string> RedirectTarget(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        if (!MatchesAt(line, 0, "Location:", true)) {
            continue;
        }
        std::string_view value = std::string_view(line).substr(9);
        while (!value.empty() && IsBlank(value.front())) {
            value.remove_prefix(1);
        }
        while (!value.empty() && IsBlank(value.back())) {
            value.remove_suffix(1);
        }
        if (!value.empty()) {
            return std::string(value);
        }
    }
    return std::nullopt;
}

// Whether libcurl closes the connection after this response: the server says it will, an
// HTTP/1.0 response does not ask to keep it, or nothing but the end of the connection can
// mark the end of the body.
bool ConnectionEnds(const std::vector<std::string>& lines) {
    bool closes = false;
    bool keepsAlive = false;
    bool hasLength = false;
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const std::string_view value = std::string_view(line).substr(line.find(':') + 1);
        if (MatchesAt(line, 0, "Connection:", true)) {
            closes = closes || FindText(Text(value), "close", 1, true) != -1;
            keepsAlive = keepsAlive || FindText(Text(value), "keep-alive", 1, true) != -1;
        } else if (MatchesAt(line, 0, "Content-Length:", true) ||
                   (MatchesAt(line, 0, "Transfer-Encoding:", true) &&
                    FindText(Text(value), "chunked", 1, true) != -1)) {
            hasLength = true;
        }
    }
    return closes || (lines.front().starts_with("HTTP/1.0") && !keepsAlive) || !hasLength;
}

bool IsInterim(int status) {
    return status >= 100 && status < 200;
}

}  // namespace

class TransferRecorder {
public:
    explicit TransferRecorder(const TransferPlan& plan) : plan_(plan) {}

    bool Attach(CURL* easy) {
        return curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &TransferRecorder::OnHeader) ==
                   CURLE_OK &&
               curl_easy_setopt(easy, CURLOPT_HEADERDATA, this) == CURLE_OK &&
               curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &TransferRecorder::OnBody) ==
                   CURLE_OK &&
               curl_easy_setopt(easy, CURLOPT_WRITEDATA, this) == CURLE_OK &&
               curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, &TransferRecorder::OnRequest) ==
                   CURLE_OK &&
               curl_easy_setopt(easy, CURLOPT_PREREQDATA, this) == CURLE_OK &&
               curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &TransferRecorder::OnProgress) ==
                   CURLE_OK &&
               curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this) == CURLE_OK &&
               curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L) == CURLE_OK;
    }

    TransferOutcome Finish(CURL* easy, CURLcode code) {
        outcome_.code = code;
        if (endedAfterHeaders_) {
            outcome_.code = CURLE_OK;  // the header callback ended it on purpose
        }
        if (outcome_.code != CURLE_OK) {
            outcome_.error = Classify(outcome_.code, easy);
        }
        if (!outcome_.error && !outcome_.haveHeaders) {
            // libcurl reported success without a response: nothing to show.
            outcome_.error = FetchError::kNoResponse;
        }
        return std::move(outcome_);
    }

private:
    static int OnRequest(void* self, char*, char*, int, int) {
        auto& transfer = *static_cast<TransferRecorder*>(self);
        transfer.phase_ = Phase::kAwaitingResponse;
        transfer.lastMove_ = Clock::now();
        return CURL_PREREQFUNC_OK;
    }

    // libcurl calls this at least once a second; a non-zero answer ends the transfer.
    static int OnProgress(void* self, curl_off_t, curl_off_t received, curl_off_t,
                          curl_off_t sent) {
        return static_cast<TransferRecorder*>(self)->Stalled(received, sent) ? 1 : 0;
    }

    static size_t OnHeader(char* data, size_t size, size_t count, void* self) {
        const size_t length = size * count;
        try {
            return static_cast<TransferRecorder*>(self)->AddHeaderLine({data, length}) ? length : 0;
        } catch (...) {
            return 0;
        }
    }

    static size_t OnBody(char* data, size_t size, size_t count, void* self) {
        const size_t length = size * count;
        try {
            return static_cast<TransferRecorder*>(self)->AddBody(data, length) ? length : 0;
        } catch (...) {
            return 0;
        }
    }

    // The connect phase has libcurl's own connect time-out; from then on a stall is a time
    // without a single byte sent or received, so a slow but moving transfer goes on.
    bool Stalled(curl_off_t received, curl_off_t sent) {
        const Clock::time_point now = Clock::now();
        if (received != received_ || sent != sent_) {
            received_ = received;
            sent_ = sent;
            lastMove_ = now;
            return false;
        }
        outcome_.stalled = phase_ != Phase::kConnecting && now - lastMove_ >= plan_.stallTimeout;
        return outcome_.stalled;
    }

    bool AddHeaderLine(std::string_view rawLine) {
        lastMove_ = Clock::now();
        const std::string_view line = WithoutLineEnd(rawLine);
        if (!inBlock_) {
            // Only a status line opens a block; anything else here is a trailer.
            if (!line.starts_with("HTTP/")) {
                return true;
            }
            inBlock_ = true;
            lines_.clear();
            phase_ = Phase::kReceivingHeaders;
        }
        // Counted as libcurl counts: raw lines, interim blocks included.
        blockBytes_ += rawLine.size();
        if (blockBytes_ > plan_.maxHeaderBlockBytes) {
            return false;
        }
        if (!line.empty()) {
            lines_.emplace_back(line);
            return true;
        }
        inBlock_ = false;
        const int status = StatusCode(lines_.front());
        if (IsInterim(status)) {
            return true;  // an interim response; the real one follows
        }
        outcome_.headerBlock.clear();
        for (const std::string& headerLine : lines_) {
            outcome_.headerBlock += headerLine;
            outcome_.headerBlock += "\r\n";
        }
        outcome_.headerBlock += "\r\n";
        outcome_.haveHeaders = true;
        outcome_.status = status;
        if (status >= 300 && status < 400) {
            outcome_.redirectTarget = RedirectTarget(lines_);
        }
        outcome_.followed =
            outcome_.redirectTarget && plan_.follows && plan_.follows(*outcome_.redirectTarget);
        phase_ = Phase::kReceivingBody;
        if (outcome_.followed && ConnectionEnds(lines_)) {
            // Nothing of the body is wanted and the connection is lost anyway.
            endedAfterHeaders_ = true;
            return false;
        }
        return true;
    }

    bool AddBody(const char* data, size_t length) {
        lastMove_ = Clock::now();
        if (outcome_.followed) {
            return true;
        }
        Bytes& body = outcome_.body;
        const size_t room = plan_.maxBodyBytes - body.size();
        const size_t taken = length < room ? length : room;
        body.insert(body.end(), data, data + taken);
        return taken == length;
    }

    std::optional<FetchError> Classify(CURLcode code, CURL* easy) const {
        switch (phase_) {
            case Phase::kConnecting:
                return FetchError::kSend;
            case Phase::kAwaitingResponse:
                return code == CURLE_SEND_ERROR || !UploadComplete(easy) ? FetchError::kSend
                                                                         : FetchError::kNoResponse;
            case Phase::kReceivingHeaders:
                return FetchError::kNoResponse;
            case Phase::kReceivingBody:
                return FetchError::kRead;
        }
        return FetchError::kNoResponse;
    }

    bool UploadComplete(CURL* easy) const {
        curl_off_t uploaded = 0;
        return curl_easy_getinfo(easy, CURLINFO_SIZE_UPLOAD_T, &uploaded) == CURLE_OK &&
               uploaded >= 0 && static_cast<size_t>(uploaded) >= plan_.uploadBytes;
    }

    const TransferPlan& plan_;
    Phase phase_ = Phase::kConnecting;
    bool inBlock_ = false;
    std::vector<std::string> lines_;
    size_t blockBytes_ = 0;
    bool endedAfterHeaders_ = false;
    Clock::time_point lastMove_ = Clock::now();
    curl_off_t received_ = 0;
    curl_off_t sent_ = 0;
    TransferOutcome outcome_;
};

RecordedTransfer::RecordedTransfer(TransferPlan plan)
    : plan_(std::move(plan)), recorder_(std::make_unique<TransferRecorder>(plan_)) {}

RecordedTransfer::~RecordedTransfer() = default;

bool RecordedTransfer::Attach(CURL* easy) {
    return recorder_->Attach(easy);
}

TransferOutcome RecordedTransfer::Finish(CURL* easy, CURLcode code) {
    return recorder_->Finish(easy, code);
}

TransferOutcome RunTransfer(CURL* easy, const TransferPlan& plan) {
    TransferRecorder transfer(plan);
    if (!transfer.Attach(easy)) {
        // Without its callbacks libcurl would write the page to standard output.
        TransferOutcome outcome;
        outcome.error = FetchError::kSend;
        return outcome;
    }
    return transfer.Finish(easy, curl_easy_perform(easy));
}

FetchFailureKind FailureKindOf(CURLcode code, bool stalled) {
    if (stalled) {
        return FetchFailureKind::kTimedOut;
    }
    switch (code) {
        case CURLE_COULDNT_CONNECT:
            return FetchFailureKind::kRefused;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return FetchFailureKind::kHostNotFound;
        case CURLE_OPERATION_TIMEDOUT:
            return FetchFailureKind::kTimedOut;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_ENGINE_NOTFOUND:
        case CURLE_SSL_ENGINE_SETFAILED:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_USE_SSL_FAILED:
        case CURLE_SSL_ENGINE_INITFAILED:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_SHUTDOWN_FAILED:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SSL_CLIENTCERT:
            return FetchFailureKind::kTls;
        default:
            return FetchFailureKind::kOther;
    }
}

}  // namespace moying
