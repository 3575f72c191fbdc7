// GBK to UTF-16 by the unit rule of text.h (IsLeadByte): each pair that is a GBK character
// becomes the unit iconv gives for it, without a converter opened per call.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace moying {

// False (out untouched) only when there is no converter for code page 936 here. With
// twoByteUnits, bit i (of word i / 64) is set for each unit i that was read from two bytes,
// so that unit offsets can be turned into byte offsets.
bool DecodeGbk(std::string_view gbk, std::u16string& out,
               std::vector<std::uint64_t>* twoByteUnits = nullptr);

}  // namespace moying
