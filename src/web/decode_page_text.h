// Turning a raw response body into the page text a fetch returns.
#pragma once

#include <string_view>

#include "text/text.h"

namespace moying {

// The body as GBK text. The character set comes from a meta tag in the first 1024 bytes
// (the pattern "<meta.+?charset=[^\w]?([-\w]+)", letter case ignored, on one line); a page
// that declares none, or "gbk" or "gb2312" (exact letter case), is returned as its raw
// bytes. Any other name converts the whole body, zero bytes included, from that set into
// code page 936 (the other spellings of code page 936, such as "GB2312" in capitals, read as
// code page 936 itself): bytes invalid in the set are replaced and the rest kept, and a name
// iconv does not know leaves the raw bytes. Either way the text ends before its first zero byte.
Text DecodePageText(const Bytes& body);

// The character set rawText declares in a meta tag within its first 1024 bytes, as written;
// empty when none.
Text DeclaredCharset(std::string_view rawText);

}  // namespace moying
