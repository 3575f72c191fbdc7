// The plain definition of reading the program's text, kept beside the table decoder to check
// it: walk the units of IsLeadByte and ask the converters about each pair, and each four-byte
// sequence, on its own.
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
    // For each unit, how many bytes it stands for: 1, 2 or 4. A character beyond the basic
    // plane read from two bytes is two units of one byte; from four bytes, two of two.
    std::vector<int> bytes;
};

// Asks one converter (into UTF-32LE) about whole byte sequences.
class CharacterReader {
public:
    explicit CharacterReader(const char* from) : cd_(iconv_open("UTF-32LE", from)) {}
    ~CharacterReader() { iconv_close(cd_); }
    CharacterReader(const CharacterReader&) = delete;
    CharacterReader& operator=(const CharacterReader&) = delete;

    // The one character input converts to in full, or 0.
    char32_t Read(std::string_view input) const {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        std::string in(input);
        std::array<unsigned char, 8> out{};
        char* inPtr = in.data();
        char* outPtr = reinterpret_cast<char*>(out.data());
        std::size_t inLeft = in.size();
        std::size_t outLeft = out.size();
        if (iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1) ||
            inLeft != 0 || outLeft != 4) {
            return 0;
        }
        return out[0] | (out[1] << 8) | (out[2] << 16);
    }

private:
    iconv_t cd_;
};

inline UnitDecoding DecodeUnitByUnit(std::string_view text) {
    static const CharacterReader gbk("CP936");
    static const CharacterReader gb18030("GB18030");
    // A pair's character, GBK's reading first: 0 when neither reads it as one character, and
    // U+FFFD, the mark for what is none, counts as none.
    auto pairCharacter = [](std::string_view pair) -> char32_t {
        char32_t c = gbk.Read(pair);
        if (c == 0 || c == 0xFFFD) {
            c = gb18030.Read(pair);
        }
        return c == 0xFFFD ? 0 : c;
    };
    auto isLead = [](unsigned char b) { return b >= 0x81 && b <= 0xFE; };
    auto isDigit = [](unsigned char b) { return b >= 0x30 && b <= 0x39; };
    UnitDecoding result;
    auto add = [&result](char32_t c, int bytes) {
        if (c > 0xFFFF) {
            const int half = bytes / 2;
            result.units.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            result.units.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
            result.bytes.push_back(half);
            result.bytes.push_back(half);
        } else {
            result.units.push_back(static_cast<char16_t>(c));
            result.bytes.push_back(bytes);
        }
    };
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (!IsLeadByte(byte)) {
            add(byte, 1);
            i += 1;
        } else if (i + 1 == text.size()) {
            add(0xFFFD, 1);
            i += 1;
        } else {
            const auto trail = static_cast<unsigned char>(text[i + 1]);
            if (const char32_t c = pairCharacter(text.substr(i, 2))) {
                add(c, 2);
                i += 2;
            } else if (IsLeadByte(trail)) {
                add(0xFFFD, 2);
                i += 2;
            } else if (const char32_t four =
                           isLead(byte) && isDigit(trail) && i + 4 <= text.size() &&
                                   isLead(static_cast<unsigned char>(text[i + 2])) &&
                                   isDigit(static_cast<unsigned char>(text[i + 3]))
                               ? gb18030.Read(text.substr(i, 4))
                               : 0) {
                add(four, 4);
                i += 4;
            } else {
                add(0xFFFD, 1);
                add(trail, 1);
                i += 2;
            }
        }
    }
    return result;
}

}  // namespace moying::test
