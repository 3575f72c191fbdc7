// GB18030's four-byte codes: lead 0x81-0xFE, digit, lead 0x81-0xFE, digit, counted up linearly
// from 81 30 81 30. The first kFourByteBasicCodes are characters of the basic plane, in an order
// only a table tells; from kFirstSupplementaryCode (90 30 81 30) on they are U+10000 and up, in
// order.
#pragma once

#include <array>
#include <cstdint>

namespace moying {

inline constexpr std::uint32_t kFourByteBasicCodes = 39420;
inline constexpr std::uint32_t kFirstSupplementaryCode = 189000;
inline constexpr std::uint32_t kSupplementaryCodes = 0x100000;

// The four bytes of the code counted index from 81 30 81 30.
constexpr std::array<unsigned char, 4> FourByteCode(std::uint32_t index) {
    return {static_cast<unsigned char>(0x81 + index / 12600),
            static_cast<unsigned char>(0x30 + index / 1260 % 10),
            static_cast<unsigned char>(0x81 + index / 10 % 126),
            static_cast<unsigned char>(0x30 + index % 10)};
}

// The count of the four bytes at p, which must have the form above.
constexpr std::uint32_t FourByteIndex(const unsigned char* p) {
    return ((p[0] - 0x81u) * 10 + (p[1] - 0x30u)) * 1260 + (p[2] - 0x81u) * 10 + (p[3] - 0x30u);
}

}  // namespace moying
