// GBK to UTF-16 by table: the same units iconv gives for code page 936, one U+FFFD for each
// byte it rejects, without a converter opened per call.
#pragma once

#include <string>
#include <string_view>

namespace moying {

// False when the table could not be made (no converter for code page 936 here); the caller
// then converts through iconv.
bool DecodeGbkByTable(std::string_view gbk, std::u16string& out);

}  // namespace moying
