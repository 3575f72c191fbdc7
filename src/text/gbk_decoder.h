// The program's text (GBK, and GB18030 for what GBK lacks) to UTF-16 by the unit rule of text.h
// (IsLeadByte): each pair, and each four-byte character read as two pairs, becomes what iconv
// gives for it, without a converter opened per call.
#pragma once

#include <string>
#include <string_view>

#include "text/unit_sources.h"

namespace moying {

// False (out untouched) only when there is no converter for GBK or GB18030 here. With sources,
// records which units stand for more than one byte.
bool DecodeGbk(std::string_view gbk, std::u16string& out, UnitSources* sources = nullptr);

}  // namespace moying
