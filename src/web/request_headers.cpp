#include "web/request_headers.h"

#include <array>

#include "text/find_text.h"

namespace moying {
namespace {

constexpr std::array<const char*, 8> kVerbs = {"GET",     "POST",   "HEAD",  "PUT",
                                               "OPTIONS", "DELETE", "TRACE", "CONNECT"};

const Text kLineEnd = "\r\n";

void AppendUnlessPresent(Text& headers, const Text& key, bool ignoreCase, const Text& line) {
    if (FindText(headers, key, 1, ignoreCase) == -1) {
        headers += line;
        headers += kLineEnd;
    }
}

}  // namespace

const char* RequestVerb(int method) {
    return method >= 0 && method < static_cast<int>(kVerbs.size())
               ? kVerbs[static_cast<size_t>(method)]
               : kVerbs[0];
}

namespace {

Text BuildHeaders(const Text& extraHeaders, int method, const Text& requestCookies) {
    Text headers = extraHeaders.empty() ? Text() : extraHeaders + kLineEnd;
    // The keys carry their trailing blank, so "User-Agent:x" does not count as present;
    // "Content-Type:" has none and is the one key compared with its letter case.
    AppendUnlessPresent(
        headers, "User-Agent: ", true,
        "User-Agent: Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; WOW64; Trident/5.0)");
    AppendUnlessPresent(headers, "Accept: ", true, "Accept: text/html, application/xhtml+xml, */*");
    AppendUnlessPresent(headers, "Accept-Encoding: ", true, "Accept-Encoding: gbk, GB2312");
    AppendUnlessPresent(headers, "Accept-Language: ", true, "Accept-Language: zh-cn");
    if (method == kMethodPost) {
        AppendUnlessPresent(headers, "Content-Type:", false,
                            "Content-Type: application/x-www-form-urlencoded");
    }
    AppendUnlessPresent(headers, "Cache-Control: ", true, "Cache-Control: no-cache");
    if (!requestCookies.empty()) {
        AppendUnlessPresent(headers, "Cookie: ", true, "Cookie: " + requestCookies);
    }
    return headers;
}

}  // namespace

Text BuildRequestHeaders(const Text& extraHeaders, int method, const Text& requestCookies) {
    // Most requests (every chapter) bring no lines or cookies of their own: their block is
    // always one of two, made once.
    if (extraHeaders.empty() && requestCookies.empty()) {
        static const Text plain = BuildHeaders({}, kMethodGet, {});
        static const Text post = BuildHeaders({}, kMethodPost, {});
        return method == kMethodPost ? post : plain;
    }
    return BuildHeaders(extraHeaders, method, requestCookies);
}

}  // namespace moying
