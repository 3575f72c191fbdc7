#include "web/request_address.h"

#include <string_view>

#include "web/curl_handles.h"

namespace moying {
namespace {

bool NeedsEscape(unsigned char byte) {
    return byte >= 0x80 || byte <= 0x20 || byte == 0x7F;
}

// Where the host part starts: right after "scheme://". libcurl would also take one or three
// slashes there and guess a host; such an address is refused instead.
std::optional<size_t> HostStart(std::string_view address) {
    const size_t colon = address.find(':');
    if (colon == std::string_view::npos || address.substr(colon + 1, 2) != "//") {
        return std::nullopt;
    }
    const size_t host = colon + 3;
    if (host >= address.size() || address[host] == '/' || address[host] == '\\') {
        return std::nullopt;
    }
    return host;
}

// True when nothing stands between the host part and a "?" or "#" or the end: such an
// address asks for "/" and its query is not sent.
bool HasEmptyPath(std::string_view address, size_t hostStart) {
    const size_t hostEnd = address.find_first_of("/?#", hostStart);
    return hostEnd == std::string_view::npos || address[hostEnd] != '/';
}

std::optional<std::string> UrlPart(CURLU* url, CURLUPart part) {
    char* text = nullptr;
    if (curl_url_get(url, part, &text, 0) != CURLUE_OK) {
        return std::nullopt;
    }
    CurlString owned(text);
    return std::string(owned.get());
}

}  // namespace

Text EncodeAddressBytes(const Text& url) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    Text encoded;
    encoded.reserve(url.size());
    for (const char c : url) {
        const auto byte = static_cast<unsigned char>(c);
        if (NeedsEscape(byte)) {
            encoded += '%';
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 0x0F];
        } else {
            encoded += c;
        }
    }
    return encoded;
}

std::optional<std::string> PrepareRequestAddress(const Text& url) {
    // A Text ends at its first zero byte.
    const Text encoded = EncodeAddressBytes(Text(url.c_str()));
    const std::optional<size_t> hostStart = HostStart(encoded);
    if (!hostStart) {
        return std::nullopt;
    }
    CurlUrl parsed(curl_url());
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, encoded.c_str(), 0) != CURLUE_OK) {
        return std::nullopt;
    }
    const std::optional<std::string> scheme = UrlPart(parsed.get(), CURLUPART_SCHEME);
    const std::optional<std::string> host = UrlPart(parsed.get(), CURLUPART_HOST);
    if (!scheme || (*scheme != "http" && *scheme != "https") || !host || host->empty()) {
        return std::nullopt;
    }
    bool cleared = curl_url_set(parsed.get(), CURLUPART_USER, nullptr, 0) == CURLUE_OK &&
                   curl_url_set(parsed.get(), CURLUPART_PASSWORD, nullptr, 0) == CURLUE_OK &&
                   curl_url_set(parsed.get(), CURLUPART_OPTIONS, nullptr, 0) == CURLUE_OK &&
                   curl_url_set(parsed.get(), CURLUPART_FRAGMENT, nullptr, 0) == CURLUE_OK;
    if (cleared && HasEmptyPath(encoded, *hostStart)) {
        cleared = curl_url_set(parsed.get(), CURLUPART_QUERY, nullptr, 0) == CURLUE_OK;
    }
    if (!cleared) {
        return std::nullopt;
    }
    return UrlPart(parsed.get(), CURLUPART_URL);
}

}  // namespace moying
