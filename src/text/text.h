// The two value types every routine passes around.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace moying {

// 8-bit text in code page 936 (GBK), with GB18030's bytes for the characters GBK lacks, stepped
// through in units as IsLeadByte says. Positions into a Text are 1-based byte positions, -1
// meaning "not found".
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

// The one rule for stepping through a Text and for reading it as characters; every search,
// cut, replacement and decoder keeps to it.
// - A byte below 0x80 is a unit of its own. A byte of 0x80 or above leads a two-byte unit
//   with the byte after it, whatever that byte is; as the very last byte it is a unit alone.
//   Matches begin and end only at unit boundaries. A GB18030 four-byte character is two such
//   units, so a match may begin at its second pair as at any pair.
// - Decoding reads the same units: a two-byte unit that is a GBK character is that character,
//   and one that GBK lacks but GB18030 has (the euro sign A2 E3 among them) is GB18030's
//   character. A GB18030 four-byte character (lead 0x81-0xFE, digit, lead 0x81-0xFE, digit)
//   is stepped as two units and read as one character: one UTF-16 unit, or a surrogate pair
//   beyond the basic plane. Any other two-byte unit (lead 0x80 or 0xFF, or a trail that makes
//   no character with its lead) is one U+FFFD, followed by the trail as itself when the trail
//   is ASCII, so that no ASCII text is lost; a trail of 0x80 or above is part of the mark. A
//   lead alone at the end is one U+FFFD. So 0x80 is never the euro sign, and a high byte after
//   a bad lead is never read afresh as a lead.
// - Encoding writes GBK's bytes for what GBK holds and GB18030's for everything else, never a
//   lone 0x80: the euro sign becomes A2 E3. Only a lone surrogate and U+FFFD (a mark for bytes
//   that were no character, not text) become "?".
constexpr bool IsLeadByte(unsigned char byte) {
    return byte >= 0x80;
}

}  // namespace moying
