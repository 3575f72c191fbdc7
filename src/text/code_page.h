// Conversions between the program's text (GBK, with GB18030 for what GBK lacks), UTF-8 and
// UTF-16.
//
// Invalid input bytes become U+FFFD (the program's text is read by the rule beside IsLeadByte
// in text.h); characters that the target code page cannot hold become "?". Into the program's
// text (code page 936, or any name of GBK or GB18030) each character GBK holds is written as
// its GBK bytes and every other one as its GB18030 bytes, so only a lone surrogate and U+FFFD
// become "?" there. No conversion ever fails as a whole for bad data: only an unknown code
// page gives an empty result.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/text.h"
#include "text/unit_sources.h"

namespace moying {

// The UTF-8 form of a GBK text.
Text GbkToUtf8(const Text& text);

// The text up to its first zero byte, read in codePage, as UTF-16 with one zero unit
// appended. Empty text gives empty Bytes.
Bytes MultiByteToUtf16(const Text& text, int codePage = kCodePageUtf8);

// The UTF-16 units up to the first zero unit, converted into codePage.
Text Utf16ToMultiByte(const Bytes& utf16, int codePage = kSystemCodePage);

// GBK text as UTF-16 with a zero unit at the end (dropped when dropTerminator is
// true). Empty text gives empty Bytes.
Bytes GbkToUtf16(const Text& text, bool dropTerminator = false);

// UTF-16 bytes (an odd last byte ignored) up to the first zero unit as GBK text, with
// a base letter and a following combining accent joined into the precomposed letter
// where GBK has one.
Text Utf16ToGbk(const Bytes& utf16);

// UTF-16 little-endian bytes read as text: a leading byte-order mark is skipped.
Text Utf16BytesToText(const Bytes& utf16);

// Helpers for code that works on whole strings of code units.
Text Utf8ToGbk(std::string_view utf8);
std::u16string GbkToU16(std::string_view gbk);
// The same, also noting in sources the units that stand for more than one byte.
std::u16string GbkToU16(std::string_view gbk, UnitSources& sources);
Text U16ToGbk(std::u16string_view utf16);
std::string U16ToUtf8(std::u16string_view utf16);
std::u16string Utf8ToU16(std::string_view utf8);

// Converts bytes between two iconv character sets with the replacement rules above.
// Answers false (and leaves out untouched) when iconv knows either name not.
bool ConvertCharset(std::string_view input, const char* fromCharset, const char* toCharset,
                    std::string& out);

// True when text holds a character GBK cannot hold, which only GB18030 bytes can carry: a
// GB18030 pair that is no GBK character (the euro sign among them) or a four-byte character.
// Bytes that are no character at all do not count.
bool HoldsBeyondGbk(std::string_view text);

// The iconv name of a Windows code page number, or nullptr when it has none here.
const char* CodePageCharset(int codePage);

}  // namespace moying
