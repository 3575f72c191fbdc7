/*
 * Joins a link target to its page's address with libcurl's URL parser. Both are first escaped byte
 * by byte; the base is set, then the target is set on top, so the parser resolves it relative to
 * the base. Any failure returns the target unchanged.
 */
#include "web/resolve_address.h"

#include <cctype>
#include <string_view>

#include "web/curl_handles.h"
#include "web/request_address.h"

namespace moying {
namespace {

// scheme = ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ), followed by ":".
bool StartsWithScheme(std::string_view address) {
    // For example "mailto:x" counts as absolute, while "/a:b" and "1a:b" do not and are joined
    // with the base.
    if (address.empty() || std::isalpha(static_cast<unsigned char>(address[0])) == 0) {
        return false;
    }
    for (const char c : address.substr(1)) {
        if (c == ':') {
            return true;
        }
        if (std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '+' && c != '-' && c != '.') {
            return false;
        }
    }
    // No colon came before the end: a plain relative name such as "page.html".
    return false;
}

}  // namespace

Text ResolveAddress(const Text& base, const Text& target) {
    if (target.empty() || StartsWithScheme(target)) {
        return target;
    }
    // libcurl takes no raw bytes above 0x7F nor spaces; WebFetch writes them as %XX anyway.
    const Text encodedBase = EncodeAddressBytes(UpToZero(base));
    const Text encodedTarget = EncodeAddressBytes(UpToZero(target));
    CurlUrl url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, encodedBase.c_str(), 0) != CURLUE_OK ||
        curl_url_set(url.get(), CURLUPART_URL, encodedTarget.c_str(), 0) != CURLUE_OK) {
        return target;
    }
    char* joined = nullptr;
    if (curl_url_get(url.get(), CURLUPART_URL, &joined, 0) != CURLUE_OK) {
        return target;
    }
    const CurlString owned(joined);
    return Text(owned.get());
}

}  // namespace moying
