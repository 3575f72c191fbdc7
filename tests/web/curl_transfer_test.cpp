/*
 * Drives RunTransfer against raw loopback servers that write exact bytes. The cases check which
 * header block it keeps and how the body and header-size limits end a transfer. Fetch sets only
 * the URL on a fresh easy handle, so each case exercises RunTransfer's own handling, under either
 * the default TransferPlan or one with a single narrowed limit.
 */
#include "web/curl_transfer.h"

#include <gtest/gtest.h>

#include <string>

#include "raw_server.h"
#include "web/curl_handles.h"
#include "web/curl_ready.h"

namespace moying {
namespace {

using test::RawConnection;
using test::RawServer;
using test::Response;

// Checks CurlReady before an easy handle is made. The handle carries only CURLOPT_URL, so anything
// else in the outcome comes from RunTransfer and the plan.
TransferOutcome Fetch(const RawServer& server, const TransferPlan& plan) {
    EXPECT_TRUE(CurlReady());
    const CurlEasy easy(curl_easy_init());
    curl_easy_setopt(easy.get(), CURLOPT_URL, server.Url().c_str());
    return RunTransfer(easy.get(), plan);
}

// The final response's Transfer-Encoding line ends with a bare LF, yet the kept block ends it with
// CRLF. Neither the 100 Continue block nor the chunked trailer X-Trailer appears in it, and the
// chunked body decodes to its three bytes.
TEST(RunTransferTest, KeepsOnlyTheFinalResponsesHeaderBlock) {
    RawServer server([](RawConnection& connection) {
        connection.ReadRequest();
        connection.Send(
            "HTTP/1.1 100 Continue\r\n\r\n"
            "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\n\r\n"
            "3\r\nabc\r\n0\r\nX-Trailer: 1\r\n\r\n");
    });
    const TransferOutcome outcome = Fetch(server, {});
    EXPECT_FALSE(outcome.error);
    EXPECT_EQ(outcome.headerBlock, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
    EXPECT_EQ(std::string(outcome.body.begin(), outcome.body.end()), "abc");
}

// A 100000-byte body against a 1000-byte limit is cut rather than emptied. The headers still count
// as received, the body holds exactly the first 1000 bytes, and the error is kRead.
TEST(RunTransferTest, CutsABodyBeyondTheLimitAsAReadFailure) {
    RawServer server([](RawConnection& connection) {
        connection.ReadRequest();
        connection.Send(Response("HTTP/1.1 200 OK", {}, std::string(100000, 'x')));
    });
    const TransferOutcome outcome = Fetch(server, {.maxBodyBytes = 1000});
    EXPECT_EQ(outcome.error, FetchError::kRead);
    EXPECT_TRUE(outcome.haveHeaders);
    EXPECT_EQ(outcome.body.size(), 1000u);
}

// The oversized header block holds one 5000-byte line against a 1000-byte limit. The fetch is
// treated as getting no response at all: kNoResponse, with haveHeaders false.
TEST(RunTransferTest, RefusesAHeaderBlockBeyondTheLimit) {
    RawServer server([](RawConnection& connection) {
        connection.ReadRequest();
        connection.Send(Response("HTTP/1.1 200 OK", {"X-Big: " + std::string(5000, 'h')}, "ok"));
    });
    const TransferOutcome outcome = Fetch(server, {.maxHeaderBlockBytes = 1000});
    EXPECT_EQ(outcome.error, FetchError::kNoResponse);
    EXPECT_FALSE(outcome.haveHeaders);
}

}  // namespace
}  // namespace moying
