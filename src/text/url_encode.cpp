/*
 * Percent-encodes a text byte by byte, converting it to UTF-8 first when asked; only the bytes
 * IsKept accepts may pass through unchanged.
 */
#include "text/url_encode.h"

#include "text/code_page.h"

namespace moying {
namespace {

bool IsKept(unsigned char byte) {
    return byte == '-' || byte == '.' || (byte >= '0' && byte <= '9') ||
           (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
}

}  // namespace

Text UrlEncode(const Text& text, bool keepUnreserved, bool utf8) {
    if (text.empty()) {
        return {};
    }
    // A text ends at its first zero byte, whichever bytes are encoded.
    const Text source = utf8 ? GbkToUtf8(text) : Text(UpToZero(text));
    static constexpr char kHex[] = "0123456789ABCDEF";
    Text encoded;
    // Three output bytes per input byte is the most any byte takes, so the string never has to
    // grow again.
    encoded.reserve(source.size() * 3);
    for (char c : source) {
        const auto byte = static_cast<unsigned char>(c);
        if (keepUnreserved && IsKept(byte)) {
            encoded.push_back(c);
            continue;
        }
        encoded.push_back('%');
        // High nibble first, then low: a space, 0x20, becomes %20.
        encoded.push_back(kHex[byte >> 4]);
        encoded.push_back(kHex[byte & 0x0F]);
    }
    return encoded;
}

}  // namespace moying
