// What a whole-book download gives for one chapter address.
#pragma once

#include "text/text.h"
#include "web/curl_transfer.h"
#include "web/fetch_errors.h"
#include "web/fetch_failure.h"

namespace moying {

struct DownloadAnswer {
    // The page text and the failure exactly as FetchPage gives them for the same response:
    // an error page (a status of 400 and above) comes with its text and a failure.
    Text page;
    FetchFailure failure;
    // Nothing was fetched: the download was stopped (or ended) while the request waited. The
    // failure is then empty.
    bool stopped = false;
};

// FetchPage's page text and failure for the final response of a request.
DownloadAnswer AnswerOf(const TransferOutcome& outcome);

// A request that failed at the named step before it reached the network.
DownloadAnswer FailedStep(FetchError error);

DownloadAnswer StoppedAnswer();

}  // namespace moying
