/*
 * Turns UTF-16 unit counts back into byte counts. Each four-byte unit, found by binary search in
 * the sorted list, adds 3, and each set bit of the two-byte bitmap adds 1.
 */
#include "text/unit_sources.h"

#include <algorithm>

namespace moying {
namespace {

// Without a popcount instruction in the baseline, std::popcount becomes a library call; this
// is the same count in a dozen inline operations.
std::size_t BitCount(std::uint64_t bits) {
    bits = bits - ((bits >> 1) & 0x5555555555555555ULL);
    bits = (bits & 0x3333333333333333ULL) + ((bits >> 2) & 0x3333333333333333ULL);
    bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    // Each step sums neighbouring counts (pairs, then nibbles, then bytes), and the multiply adds
    // all eight byte counts into the top byte.
    return static_cast<std::size_t>((bits * 0x0101010101010101ULL) >> 56);
}

}  // namespace

std::size_t UnitSources::ExtraBytes(std::size_t from, std::size_t to) const {
    std::size_t count = 0;
    if (!fourByte.empty()) {
        const auto first = std::lower_bound(fourByte.begin(), fourByte.end(), from);
        const auto last = std::lower_bound(first, fourByte.end(), to);
        count += 3 * static_cast<std::size_t>(last - first);
    }
    while (from < to) {
        const std::size_t word = from / 64;
        const std::size_t bit = from % 64;
        // From 60 to 70 this takes bits 60 to 63 of word 0 and then 6 bits of word 1; masking only
        // when take < 64 avoids a shift by 64.
        const std::size_t take = std::min<std::size_t>(64 - bit, to - from);
        std::uint64_t bits = twoByte[word] >> bit;
        if (take < 64) {
            bits &= (std::uint64_t{1} << take) - 1;
        }
        count += BitCount(bits);
        from += take;
    }
    return count;
}

std::size_t UnitSources::BytesOf(std::size_t unit) const {
    if (std::binary_search(fourByte.begin(), fourByte.end(), unit)) {
        return 4;
    }
    return ((twoByte[unit / 64] >> (unit % 64)) & 1) != 0 ? 2 : 1;
}

}  // namespace moying
