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

bool IsLowerLetter(char c) {
    return c >= 'a' && c <= 'z';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A decimal number from 0 to max written without leading zeros.
bool IsPlainNumber(std::string_view digits, unsigned max) {
    if (digits.empty() || digits.size() > 5 || (digits[0] == '0' && digits.size() > 1)) {
        return false;
    }
    unsigned value = 0;
    for (const char c : digits) {
        if (!IsDigit(c)) {
            return false;
        }
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value <= max;
}

// Labels of lower-case letters, digits and hyphens, each beginning with a letter (so that
// nothing in it reads as a number the parser would rewrite), or four numbers up to 255.
bool IsPlainHost(std::string_view host) {
    std::size_t labels = 0;
    bool allNumbers = true;
    bool allNames = true;
    while (true) {
        const std::size_t dot = host.find('.');
        const std::string_view label = host.substr(0, dot);
        if (label.empty() || label.size() > 63) {
            return false;
        }
        ++labels;
        allNumbers = allNumbers && IsPlainNumber(label, 255);
        bool name = IsLowerLetter(label[0]);
        for (const char c : label) {
            name = name && (IsLowerLetter(c) || IsDigit(c) || c == '-');
        }
        allNames = allNames && name;
        if (dot == std::string_view::npos) {
            break;
        }
        host.remove_prefix(dot + 1);
    }
    return allNames || (allNumbers && labels == 4);
}

// Characters of a path and query that the parser leaves as they are.
bool IsPlainPathCharacter(char c) {
    static constexpr std::string_view kMarks = "-._~/?=&+,;:!$'()*";
    return IsLowerLetter(c) || (c >= 'A' && c <= 'Z') || IsDigit(c) ||
           kMarks.find(c) != std::string_view::npos;
}

// An address that libcurl's parser gives back byte for byte, as the test of this file checks
// against the parser: "http://" or "https://", a plain host, perhaps ":" and a port, then a
// path of plain characters without "/." (no dot segment to remove) and not ending in "?".
bool IsPlainAddress(std::string_view address) {
    constexpr std::size_t kLongestPlain = 4096;
    std::size_t at = 0;
    if (address.starts_with("http://")) {
        at = 7;
    } else if (address.starts_with("https://")) {
        at = 8;
    } else {
        return false;
    }
    if (address.size() > kLongestPlain) {
        return false;
    }
    const std::size_t pathStart = address.find('/', at);
    if (pathStart == std::string_view::npos) {
        return false;
    }
    std::string_view authority = address.substr(at, pathStart - at);
    const std::size_t colon = authority.find(':');
    if (colon != std::string_view::npos) {
        const std::string_view port = authority.substr(colon + 1);
        if (port.empty() || port[0] == '0' || !IsPlainNumber(port, 65535)) {
            return false;
        }
        authority = authority.substr(0, colon);
    }
    if (!IsPlainHost(authority)) {
        return false;
    }
    // The parser drops a query mark with nothing after it.
    const std::string_view path = address.substr(pathStart);
    if (path.find("/.") != std::string_view::npos || path.ends_with('?')) {
        return false;
    }
    for (const char c : path) {
        if (!IsPlainPathCharacter(c)) {
            return false;
        }
    }
    return true;
}

std::optional<std::string> UrlPart(CURLU* url, CURLUPart part) {
    char* text = nullptr;
    if (curl_url_get(url, part, &text, 0) != CURLUE_OK) {
        return std::nullopt;
    }
    CurlString owned(text);
    return std::string(owned.get());
}

// The encoded address through libcurl's parser: checked, credentials and fragment dropped.
std::optional<std::string> ParsedAddress(const Text& encoded) {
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

}  // namespace

Text EncodeAddressBytes(std::string_view url) {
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
    Text encoded = EncodeAddressBytes(UpToZero(url));
    if (IsPlainAddress(encoded)) {
        return encoded;
    }
    return ParsedAddress(encoded);
}

std::optional<std::string> ParseRequestAddress(const Text& url) {
    return ParsedAddress(EncodeAddressBytes(UpToZero(url)));
}

}  // namespace moying
