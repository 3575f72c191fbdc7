// GBK to UTF-16 by table: the same units iconv gives for code page 936, one U+FFFD for each
// byte it rejects, without a converter opened per call.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace moying {

// False when the table could not be made (no converter for code page 936 here); the caller
// then converts through iconv. With twoByteUnits, bit i (of word i / 64) is set for each unit
// i that was read from two bytes, so that unit offsets can be turned into byte offsets.
bool DecodeGbkByTable(std::string_view gbk, std::u16string& out,
                      std::vector<std::uint64_t>* twoByteUnits = nullptr);

}  // namespace moying
