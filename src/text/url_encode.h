// Percent-encoding of a keyword for a query string.
#pragma once

#include "text/text.h"

namespace moying {

// Every byte as "%XX" (upper-case hexadecimal), of the UTF-8 form of the text when utf8
// is true, else of its GBK bytes. With keepUnreserved, "-", ".", digits and ASCII letters
// stay as they are; "_", "~", "/", the space and every byte from 0x80 on are always escaped.
Text UrlEncode(const Text& text, bool keepUnreserved = false, bool utf8 = false);

}  // namespace moying
