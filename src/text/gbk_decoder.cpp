#include "text/gbk_decoder.h"

#include <iconv.h>

#include <array>
#include <cstdint>
#include <memory>

#include "text/text.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace moying {
namespace {

constexpr char16_t kReplacementCharacter = u'\uFFFD';

// What iconv makes of every pair that starts with a byte of 0x80 or above. Asked once, pair by
// pair, so the table is iconv's own reading and not a copy of it.
struct GbkTable {
    // Indexed by (lead - 0x80) * 256 + trail; 0 where the pair is no character.
    std::array<char16_t, 128 * 256> pair{};
};

// The one UTF-16 unit input converts to in full, or 0.
char16_t OneUnit(iconv_t cd, const unsigned char* input, std::size_t length) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* in = reinterpret_cast<char*>(const_cast<unsigned char*>(input));
    std::size_t inLeft = length;
    std::array<char, 2> unit{};
    char* out = unit.data();
    std::size_t outLeft = unit.size();
    if (iconv(cd, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0 ||
        outLeft != 0) {
        return 0;
    }
    const auto value = static_cast<char16_t>(static_cast<unsigned char>(unit[0]) |
                                             (static_cast<unsigned char>(unit[1]) << 8));
    // A surrogate alone is no character (the regex engine counts on decoded text holding
    // none), and U+FFFD is the mark for what is none.
    return (value >= 0xD800 && value <= 0xDFFF) || value == kReplacementCharacter ? char16_t{0}
                                                                                  : value;
}

std::unique_ptr<GbkTable> MakeTable() {
    const iconv_t cd = iconv_open("UTF-16LE", "CP936");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return nullptr;
    }
    auto table = std::make_unique<GbkTable>();
    for (unsigned lead = 0x80; lead < 256; ++lead) {
        for (unsigned trail = 0; trail < 256; ++trail) {
            const std::array<unsigned char, 2> input = {static_cast<unsigned char>(lead),
                                                        static_cast<unsigned char>(trail)};
            table->pair[(lead - 0x80) * 256 + trail] = OneUnit(cd, input.data(), input.size());
        }
    }
    iconv_close(cd);
    return table;
}

const GbkTable* Table() {
    static const std::unique_ptr<GbkTable> table = MakeTable();
    return table.get();
}

}  // namespace

// The units of IsLeadByte: a byte below 0x80 is ASCII and reads as itself, a pair as the table
// says.
bool DecodeGbk(std::string_view gbk, std::u16string& out,
               std::vector<std::uint64_t>* twoByteUnits) {
    const GbkTable* table = Table();
    if (table == nullptr) {
        return false;
    }
    if (twoByteUnits != nullptr) {
        twoByteUnits->assign(gbk.size() / 64 + 1, 0);
    }
    std::uint64_t* twoByte = twoByteUnits != nullptr ? twoByteUnits->data() : nullptr;
    // A unit never decodes to more than one UTF-16 unit per byte.
    out.resize(gbk.size());
    const auto* bytes = reinterpret_cast<const unsigned char*>(gbk.data());
    const std::size_t size = gbk.size();
    char16_t* units = out.data();
    std::size_t written = 0;
    std::size_t i = 0;
    while (i < size) {
        // Markup is mostly ASCII: a run of bytes below 0x80 becomes units sixteen at a time.
#ifdef __SSE2__
        while (size - i >= 16) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
            if (_mm_movemask_epi8(block) != 0) {
                break;
            }
            const __m128i zero = _mm_setzero_si128();
            _mm_storeu_si128(reinterpret_cast<__m128i*>(units + written),
                             _mm_unpacklo_epi8(block, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(units + written + 8),
                             _mm_unpackhi_epi8(block, zero));
            written += 16;
            i += 16;
        }
#endif
        if (i == size) {
            break;
        }
        const unsigned char byte = bytes[i];
        if (!IsLeadByte(byte)) {
            units[written++] = byte;
            ++i;
            continue;
        }
        if (i + 1 == size) {
            units[written++] = kReplacementCharacter;
            ++i;
            continue;
        }
        const unsigned char trail = bytes[i + 1];
        const char16_t unit = table->pair[(byte - 0x80u) * 256 + trail];
        if (unit != 0 || IsLeadByte(trail)) {
            // A character, or a mark that stands for both bytes of the unit.
            if (twoByte != nullptr) {
                twoByte[written / 64] |= std::uint64_t{1} << (written % 64);
            }
            units[written++] = unit != 0 ? unit : kReplacementCharacter;
        } else {
            // The mark for the lead, then the ASCII trail as itself.
            units[written++] = kReplacementCharacter;
            units[written++] = trail;
        }
        i += 2;
    }
    out.resize(written);
    return true;
}

}  // namespace moying
