// The two value types every routine passes around.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace moying {

// 8-bit text in code page 936 (GBK): a byte of 0x80 or above and the byte after it
// form one character. Positions into a Text are 1-based byte positions, -1 meaning
// "not found".
using Text = std::string;

// A counted byte array: raw response bodies, and UTF-16 data as little-endian units.
using Bytes = std::vector<std::uint8_t>;

inline constexpr int kCodePageGbk = 936;
inline constexpr int kCodePageUtf8 = 65001;
// The program's own code page; every Text is in it.
inline constexpr int kSystemCodePage = kCodePageGbk;

// A Text ends at its first zero byte; the bytes before it.
inline std::string_view UpToZero(const Text& text) {
    return std::string_view(text).substr(0, text.find('\0'));
}

// True when the byte starts a two-byte GBK character.
constexpr bool IsLeadByte(unsigned char byte) {
    return byte >= 0x80;
}

}  // namespace moying
