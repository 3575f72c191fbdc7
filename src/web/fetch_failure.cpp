/*
 * Builds the GBK message a person sees for a failed fetch, putting the site's name between fixed
 * UTF-8 pieces that are converted, with a different wording for each kind of failure.
 */
#include "web/fetch_failure.h"

#include <string>

#include "text/code_page.h"

namespace moying {

Text FetchFailureMessage(const Text& siteName, const FetchFailure& failure) {
    const auto gbk = [](const char* utf8) { return Utf8ToGbk(utf8); };
    Text message;
    switch (failure.kind) {
        case FetchFailureKind::kNone:
            // No failure gives an empty message, returned before any step text could be appended.
            return {};
        case FetchFailureKind::kRefused:
            message = gbk("无法连接") + siteName + gbk("：连接被拒绝");
            break;
        case FetchFailureKind::kHostNotFound:
            message = gbk("无法连接") + siteName + gbk("：找不到服务器");
            break;
        case FetchFailureKind::kTimedOut:
            message = siteName + gbk(" 响应超时");
            break;
        case FetchFailureKind::kTls:
            message = gbk("无法安全连接") + siteName + gbk("：证书无效或加密连接失败");
            break;
        case FetchFailureKind::kHttpStatus:
            message = siteName + gbk(" 返回错误 ") + std::to_string(failure.httpStatus);
            break;
        case FetchFailureKind::kOther:
            message = gbk("无法连接") + siteName;
            break;
    }
    // The failing step's text, when there is one, is appended in brackets; a 503 status with no
    // step text ends at the number.
    if (!failure.codeText.empty()) {
        message += gbk("（") + failure.codeText + gbk("）");
    }
    return message;
}

}  // namespace moying
