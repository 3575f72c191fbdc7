// UTF-16 to the program's text: each character GBK holds as its GBK bytes, every other one as
// its GB18030 bytes (two or four), so that a text GBK can hold keeps exactly its GBK bytes and
// no character is lost.
#pragma once

#include <string>
#include <string_view>

namespace moying {

// Appends the text of units to out. A lone surrogate, U+FFFD (the mark that reading left for
// bytes that were no character) and whatever GB18030 cannot hold become "?". False (out
// untouched) only when there is no converter for GBK or GB18030 here.
bool EncodeGbk(std::u16string_view units, std::string& out);

}  // namespace moying
