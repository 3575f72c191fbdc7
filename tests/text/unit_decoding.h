// The plain definition of reading GBK text, kept beside the table decoder to check it: walk
// the units of IsLeadByte and ask the converter about each pair on its own.
#pragma once

#include <iconv.h>

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "text/text.h"

namespace moying::test {

struct UnitDecoding {
    std::u16string units;
    // For each unit, whether it was read from two bytes.
    std::vector<bool> twoBytes;
};

inline UnitDecoding DecodeUnitByUnit(std::string_view gbk) {
    const iconv_t cd = iconv_open("UTF-16LE", "CP936");
    // The character a pair is, or 0 when the converter reads it as anything but one character.
    auto character = [cd](char lead, char trail) -> char16_t {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        std::array<char, 2> in = {lead, trail};
        std::array<char, 4> out{};
        char* inPtr = in.data();
        char* outPtr = out.data();
        std::size_t inLeft = in.size();
        std::size_t outLeft = out.size();
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1) ||
            inLeft != 0 || outLeft != 2) {
            return 0;
        }
        const auto unit = static_cast<char16_t>(static_cast<unsigned char>(out[0]) |
                                                static_cast<unsigned char>(out[1]) << 8);
        return unit == u'\uFFFD' || (unit >= 0xD800 && unit <= 0xDFFF) ? char16_t{0} : unit;
    };
    UnitDecoding result;
    auto add = [&result](char16_t unit, bool twoBytes) {
        result.units.push_back(unit);
        result.twoBytes.push_back(twoBytes);
    };
    for (std::size_t i = 0; i < gbk.size();) {
        const auto byte = static_cast<unsigned char>(gbk[i]);
        if (!IsLeadByte(byte)) {
            add(byte, false);
            i += 1;
        } else if (i + 1 == gbk.size()) {
            add(u'\uFFFD', false);
            i += 1;
        } else {
            const auto trail = static_cast<unsigned char>(gbk[i + 1]);
            if (const char16_t unit = character(gbk[i], gbk[i + 1])) {
                add(unit, true);
            } else if (IsLeadByte(trail)) {
                add(u'\uFFFD', true);
            } else {
                add(u'\uFFFD', false);
                add(trail, false);
            }
            i += 2;
        }
    }
    iconv_close(cd);
    return result;
}

}  // namespace moying::test
