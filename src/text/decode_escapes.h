// Decoding the escapes of a service response ("\u4e2d", "\/", "%41") into plain GBK text.
#pragma once

#include <string>
#include <string_view>

#include "text/text.h"

namespace moying {

// Reads the text as the body of a single-quoted string literal (its backslash escapes
// resolve, "\u" escapes included) and then undoes percent escapes as Unescape does.
// Apostrophes and CR LF pairs come out as they went in; a lone line break, a malformed
// escape or a trailing backslash stays as it stands. Characters without a GBK form become
// "?". Never fails: empty text gives empty text.
Text DecodeEscapes(const Text& text);

// The script function unescape: "%uXXXX" gives that UTF-16 unit, "%XX" the character
// U+00XX; every other unit, a "%" without its hexadecimal digits included, stays as it is.
std::u16string Unescape(std::u16string_view text);

}  // namespace moying
