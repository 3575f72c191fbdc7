// The markup that chapters of this site family keep after the cleanup pairs: line-break tags
// and character references.
#pragma once

#include "text/text.h"

namespace moying {

// The text with every line-break tag ("<br>", "<br/>", "<br />" in any letter case, with
// blanks before the slash and before the ">") turned into CR LF, and every character
// reference decoded: "&nbsp;" into one space; "&amp;", "&lt;", "&gt;", "&quot;", "&apos;" into
// their characters (names in exact case); "&#12288;" and "&#x3000;" into the character, in
// GB18030 where GBK lacks it. A reference that names no character (a surrogate, U+FFFD, past
// the last code point) stays as written, and so does all other text. One pass from the left in the
// units of IsLeadByte: nothing matches inside a two-byte unit, and decoded text is not read again
// ("&amp;lt;" gives "&lt;").
Text DecodeChapterMarkup(const Text& text);

}  // namespace moying
