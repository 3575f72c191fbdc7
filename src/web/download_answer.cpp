/*
 * Turns a finished transfer's outcome into one chapter's answer: failures before a complete header
 * block get a kind from libcurl's result, other errors but kRead a generic failure, and a response
 * with headers its decoded page text.
 */
#include "web/download_answer.h"

#include "web/decode_page_text.h"

namespace moying {

DownloadAnswer AnswerOf(const TransferOutcome& outcome) {
    DownloadAnswer answer;
    // Neither error comes with a page; a stalled transfer counts as timed out whatever libcurl's
    // code says.
    if (outcome.error == FetchError::kSend || outcome.error == FetchError::kNoResponse) {
        answer.failure = {.kind = FailureKindOf(outcome.code, outcome.stalled),
                          .httpStatus = 0,
                          .codeText = FetchErrorText(*outcome.error)};
        return answer;
    }
    // A body that broke part-way counts as read up to there, as it does for FetchPage.
    if (outcome.error && outcome.error != FetchError::kRead) {
        return FailedStep(*outcome.error);
    }
    if (!outcome.haveHeaders) {
        return answer;
    }
    // An error page keeps its text, so the answer carries both page and failure.
    if (outcome.status >= 400) {
        answer.failure = {
            .kind = FetchFailureKind::kHttpStatus, .httpStatus = outcome.status, .codeText = {}};
    }
    answer.page = DecodePageText(outcome.body);
    return answer;
}

DownloadAnswer FailedStep(FetchError error) {
    DownloadAnswer answer;
    answer.failure = {
        .kind = FetchFailureKind::kOther, .httpStatus = 0, .codeText = FetchErrorText(error)};
    return answer;
}

DownloadAnswer StoppedAnswer() {
    DownloadAnswer answer;
    answer.stopped = true;
    return answer;
}

}  // namespace moying
