/*
 * Turns each numbered fetch error into its GBK text. The texts are converted once from UTF-8
 * literals on first use and are then returned by reference from a table indexed by the number.
 */
#include "web/fetch_errors.h"

#include <string_view>

#include "text/code_page.h"

namespace moying {
namespace {

std::string_view Utf8Text(FetchError error) {
    switch (error) {
        case FetchError::kPlatform:
            return "700 当前系统不支持WinHttp服务!";
        case FetchError::kAddress:
            return "701 解析URL地址失败!";
        case FetchError::kSession:
            return "702 创建WinHttp会话失败!";
        case FetchError::kConnection:
            return "703 创建WinHttp连接失败!";
        case FetchError::kRequest:
            return "704 创建WinHttp请求失败!";
        case FetchError::kTimeouts:
            return "705 设置超时时间失败!";
        case FetchError::kCredentials:
            return "707 设置代理凭证失败!";
        case FetchError::kCookieOption:
            return "708 禁止自动设置Cookies失败!";
        case FetchError::kRedirectOption:
            return "709 重定向设置失败!";
        case FetchError::kHeaders:
            return "710 设置协议头失败!";
        case FetchError::kSend:
            return "711 发送请求失败!";
        case FetchError::kNoResponse:
            return "712 服务器未响应!";
        case FetchError::kRead:
            return "713 读取数据失败!";
        case FetchError::kWindowThread:
            return "714 界面线程上不能发出网络请求!";
    }
    // Reached for a number with no case, such as 706, and gives an empty view.
    return {};
}

struct ErrorTexts {
    static constexpr int kFirst = 700;
    static constexpr int kCount = 15;
    Text texts[kCount];

    ErrorTexts() {
        // The table covers 700 to 714 in 15 slots, and a code's text sits in slot code minus 700,
        // so 714 lands in the last slot and 706 holds the conversion of the empty view.
        for (int code = kFirst; code < kFirst + kCount; ++code) {
            texts[code - kFirst] = Utf8ToGbk(Utf8Text(static_cast<FetchError>(code)));
        }
    }
};

}  // namespace

const Text& FetchErrorText(FetchError error) {
    // Converted once; the texts are the program's own and are GBK like every other Text.
    static const ErrorTexts errorTexts;
    return errorTexts.texts[static_cast<int>(error) - ErrorTexts::kFirst];
}

}  // namespace moying
