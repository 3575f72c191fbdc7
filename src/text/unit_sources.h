// Where the UTF-16 units read from a Text came from, so that unit offsets (a regex match, a
// place in a window's text) turn back into byte offsets of that Text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace moying {

// A unit stands for one byte unless it is marked: two bytes (a GBK character, a mark for a
// bad pair, or either half of a character that four bytes make beyond the basic plane) or
// four bytes (a four-byte character of the basic plane). A character that two bytes make
// beyond the basic plane reads as two units of one byte each.
struct UnitSources {
    // Bit i of word i / 64: unit i stands for two bytes.
    std::vector<std::uint64_t> twoByte;
    // The units that stand for four bytes, ascending. Rare: most text has none.
    std::vector<std::size_t> fourByte;

    // How many more bytes than units the units [from, to) stand for; neither end past the
    // units read.
    std::size_t ExtraBytes(std::size_t from, std::size_t to) const;
    // How many bytes unit i stands for.
    std::size_t BytesOf(std::size_t unit) const;
};

}  // namespace moying
