// Runs one configured libcurl request and keeps what a fetch needs of it: the header block
// and body of the response, where a redirect points, and why the request failed.
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "text/text.h"
#include "web/fetch_errors.h"
#include "web/fetch_failure.h"

namespace moying {

// What one transfer may take in before it is cut: a server cannot make a fetch hold more
// than this in memory.
inline constexpr size_t kMaxBodyBytes = size_t{256} << 20;
// The header limits are libcurl's own (7.88), which no option raises: one response's header
// block may hold at most this many bytes as received, every line end, the closing empty line
// and any interim (1xx) block before it counted...
inline constexpr size_t kMaxHeaderBlockBytes = size_t{300} << 10;
// ...and each of its lines, line end included, must stay below this many bytes. Past either
// limit the transfer ends without a response (kNoResponse).
inline constexpr size_t kMaxHeaderLineBytes = size_t{100} << 10;

struct TransferPlan {
    // Once connected, the transfer ends when no byte has moved either way for this long.
    std::chrono::milliseconds stallTimeout{30000};
    // The request body's length, to tell a stalled send from a server that does not answer.
    size_t uploadBytes = 0;
    size_t maxBodyBytes = kMaxBodyBytes;
    // A lower cap of our own, counted the way libcurl counts a block; above libcurl's it
    // has no effect.
    size_t maxHeaderBlockBytes = kMaxHeaderBlockBytes;
    // Whether the fetch goes on to a redirect's target (empty: never). The body of a redirect
    // that is followed is read and dropped, so that the connection stays usable; when the
    // connection ends with the response anyway, the transfer ends after the header block.
    std::function<bool(std::string_view target)> follows{};
};

struct TransferOutcome {
    // kSend (connecting or sending), kNoResponse (no complete response header block), kRead
    // (the body broke or stalled: the bytes read so far are kept), or none.
    std::optional<FetchError> error;
    // libcurl's result of the transfer; the stall detection ends it with
    // CURLE_ABORTED_BY_CALLBACK and sets stalled.
    CURLcode code = CURLE_OK;
    bool stalled = false;
    // The response's header block: its lines as received, joined by CR LF and followed by an
    // empty line. Interim (1xx) responses and trailers are not part of it.
    bool haveHeaders = false;
    Text headerBlock;
    int status = 0;
    // For a status from 300 to 399: the value of the first "Location:" line that has one,
    // without the blanks around it, which is the line libcurl would follow.
    std::optional<std::string> redirectTarget;
    // The plan follows the redirect: its body is not kept.
    bool followed = false;
    Bytes body;
};

class TransferRecorder;

// One request run by a multi handle: Attach installs the header, body, progress and
// pre-request callbacks on easy before it is added; Finish tells the outcome once libcurl
// reports the transfer done with code. Stays where it is made: the callbacks point into it.
class RecordedTransfer {
public:
    explicit RecordedTransfer(TransferPlan plan);
    ~RecordedTransfer();
    RecordedTransfer(const RecordedTransfer&) = delete;
    RecordedTransfer& operator=(const RecordedTransfer&) = delete;

    // False when libcurl took not every callback: the transfer must not run.
    bool Attach(CURL* easy);
    TransferOutcome Finish(CURL* easy, CURLcode code);

private:
    TransferPlan plan_;
    std::unique_ptr<TransferRecorder> recorder_;
};

// Performs exactly one request on easy, whose request options (the connect time-out among
// them) are already set and whose redirect following is off; installs its own header, body,
// progress and pre-request callbacks.
TransferOutcome RunTransfer(CURL* easy, const TransferPlan& plan);

// Why a transfer failed, from libcurl's result and the stall detection.
FetchFailureKind FailureKindOf(CURLcode code, bool stalled);

}  // namespace moying
