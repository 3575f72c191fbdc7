#include "text/gbk_decoder.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "text/code_page.h"
#include "text/gb18030_codes.h"
#include "text/text.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace moying {
namespace {

constexpr char16_t kReplacementCharacter = u'\uFFFD';
constexpr std::size_t kPairs = 128 * 256;

// What iconv makes of every pair that starts with a byte of 0x80 or above, and of every
// four-byte code of the basic plane. Asked once, code by code, so the tables are iconv's own
// reading and not a copy of it.
struct GbkTable {
    // Indexed by (lead - 0x80) * 256 + trail; 0 where the pair is no character of one unit.
    std::array<char16_t, kPairs> pair{};
    // The pairs GB18030 reads and GBK does not, one bit each (the same index).
    std::array<std::uint64_t, kPairs / 64> beyondGbk{};
    // The few pairs that GB18030 reads as characters beyond the basic plane, by index.
    std::vector<std::pair<std::uint16_t, char32_t>> widePairs;
    // Indexed by four-byte code; 0 where the code is no character.
    std::array<char16_t, kFourByteBasicCodes> fourByte{};
};

// The one character input converts to in full, or 0. The converter writes UTF-32LE.
char32_t OneCharacter(iconv_t cd, const unsigned char* input, std::size_t length) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* in = reinterpret_cast<char*>(const_cast<unsigned char*>(input));
    std::size_t inLeft = length;
    std::array<unsigned char, 4> unit{};
    char* out = reinterpret_cast<char*>(unit.data());
    std::size_t outLeft = unit.size();
    if (iconv(cd, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0 ||
        outLeft != 0) {
        return 0;
    }
    return static_cast<char32_t>(unit[0] | (unit[1] << 8) | (unit[2] << 16) |
                                 (static_cast<std::uint32_t>(unit[3]) << 24));
}

// A pair's character, or 0. U+FFFD is the mark for what is none, so no pair reads as it.
char32_t PairCharacter(iconv_t cd, unsigned lead, unsigned trail) {
    const std::array<unsigned char, 2> input = {static_cast<unsigned char>(lead),
                                                static_cast<unsigned char>(trail)};
    const char32_t character = OneCharacter(cd, input.data(), input.size());
    return character == kReplacementCharacter ? char32_t{0} : character;
}

struct Converter {
    explicit Converter(const char* from) : cd(iconv_open("UTF-32LE", from)) {}
    ~Converter() {
        if (ok()) {
            iconv_close(cd);
        }
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool ok() const { return cd != reinterpret_cast<iconv_t>(-1); }
    iconv_t cd;
};

std::unique_ptr<GbkTable> MakeTable() {
    const Converter gbk("CP936");
    const Converter gb18030("GB18030");
    if (!gbk.ok() || !gb18030.ok()) {
        return nullptr;
    }
    auto table = std::make_unique<GbkTable>();
    for (unsigned lead = 0x80; lead < 256; ++lead) {
        for (unsigned trail = 0; trail < 256; ++trail) {
            const std::size_t index = (lead - 0x80) * 256 + trail;
            // A GBK character reads as GBK reads it; only what GBK lacks is asked of GB18030.
            char32_t character = PairCharacter(gbk.cd, lead, trail);
            if (character == 0) {
                character = PairCharacter(gb18030.cd, lead, trail);
                if (character != 0) {
                    table->beyondGbk[index / 64] |= std::uint64_t{1} << (index % 64);
                }
            }
            if (character > 0xFFFF) {
                table->widePairs.emplace_back(static_cast<std::uint16_t>(index), character);
            } else {
                table->pair[index] = static_cast<char16_t>(character);
            }
        }
    }
    for (std::uint32_t code = 0; code < kFourByteBasicCodes; ++code) {
        const std::array<unsigned char, 4> input = FourByteCode(code);
        const char32_t character = OneCharacter(gb18030.cd, input.data(), input.size());
        table->fourByte[code] = character <= 0xFFFF ? static_cast<char16_t>(character) : 0;
    }
    return table;
}

const GbkTable* Table() {
    static const std::unique_ptr<GbkTable> table = MakeTable();
    return table.get();
}

bool IsFourByteLead(unsigned char byte) {
    return byte >= 0x81 && byte <= 0xFE;
}
bool IsDigit(unsigned char byte) {
    return byte >= 0x30 && byte <= 0x39;
}

// The character the four bytes at p make, or 0. The caller has checked p[0] and p[1].
char32_t FourByteCharacter(const GbkTable& table, const unsigned char* p) {
    if (!IsFourByteLead(p[2]) || !IsDigit(p[3])) {
        return 0;
    }
    const std::uint32_t code = FourByteIndex(p);
    if (code < kFourByteBasicCodes) {
        return table.fourByte[code];
    }
    if (code >= kFirstSupplementaryCode && code - kFirstSupplementaryCode < kSupplementaryCodes) {
        return 0x10000 + (code - kFirstSupplementaryCode);
    }
    return 0;
}

char32_t WidePair(const GbkTable& table, std::size_t index) {
    for (const auto& [pair, character] : table.widePairs) {
        if (pair == index) {
            return character;
        }
    }
    return 0;
}

// Writes decoded units into a buffer sized beforehand, noting for each the bytes it stands for.
class Output {
public:
    Output(char16_t* units, UnitSources* sources) : units_(units), sources_(sources) {}

    std::size_t written() const { return written_; }
    // Units written straight into the buffer, unmarked.
    char16_t* End() { return units_ + written_; }
    void Advance(std::size_t count) { written_ += count; }

    void One(char16_t unit) { units_[written_++] = unit; }
    void Two(char16_t unit) {
        MarkTwoBytes();
        units_[written_++] = unit;
    }
    void Four(char16_t unit) {
        if (sources_ != nullptr) {
            sources_->fourByte.push_back(written_);
        }
        units_[written_++] = unit;
    }
    // A character beyond the basic plane, from two bytes or from four (two units of two each).
    void Wide(char32_t character, bool fourBytes) {
        const char32_t offset = character - 0x10000;
        if (fourBytes) {
            MarkTwoBytes();
        }
        units_[written_++] = static_cast<char16_t>(0xD800 + (offset >> 10));
        if (fourBytes) {
            MarkTwoBytes();
        }
        units_[written_++] = static_cast<char16_t>(0xDC00 + (offset & 0x3FF));
    }

private:
    void MarkTwoBytes() {
        if (sources_ != nullptr) {
            sources_->twoByte[written_ / 64] |= std::uint64_t{1} << (written_ % 64);
        }
    }

    char16_t* units_;
    UnitSources* sources_;
    std::size_t written_ = 0;
};

// A pair at i that the table reads as no single unit: a character beyond the basic plane, the
// first half of a four-byte character, or no character. Answers the bytes read.
std::size_t ReadUncommonPair(const GbkTable& table, const unsigned char* bytes, std::size_t size,
                             std::size_t i, Output& out) {
    const unsigned char lead = bytes[i];
    const unsigned char trail = bytes[i + 1];
    if (const char32_t wide = WidePair(table, (lead - 0x80u) * 256 + trail); wide != 0) {
        out.Wide(wide, false);
        return 2;
    }
    if (IsLeadByte(trail)) {
        // A mark that stands for both bytes of the unit.
        out.Two(kReplacementCharacter);
        return 2;
    }
    if (IsFourByteLead(lead) && IsDigit(trail) && size - i >= 4) {
        const char32_t character = FourByteCharacter(table, bytes + i);
        if (character > 0xFFFF) {
            out.Wide(character, true);
            return 4;
        }
        if (character != 0) {
            out.Four(static_cast<char16_t>(character));
            return 4;
        }
    }
    // The mark for the lead, then the ASCII trail as itself.
    out.One(kReplacementCharacter);
    out.One(trail);
    return 2;
}

bool IsBeyondGbk(const GbkTable& table, std::size_t index) {
    return ((table.beyondGbk[index / 64] >> (index % 64)) & 1) != 0;
}

}  // namespace

// The units of IsLeadByte: a byte below 0x80 is ASCII and reads as itself, a pair as the table
// says.
bool DecodeGbk(std::string_view gbk, std::u16string& out, UnitSources* sources) {
    const GbkTable* table = Table();
    if (table == nullptr) {
        return false;
    }
    if (sources != nullptr) {
        sources->twoByte.assign(gbk.size() / 64 + 1, 0);
        sources->fourByte.clear();
    }
    // A unit never decodes to more than one UTF-16 unit per byte.
    out.resize(gbk.size());
    const auto* bytes = reinterpret_cast<const unsigned char*>(gbk.data());
    const std::size_t size = gbk.size();
    Output output(out.data(), sources);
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
            _mm_storeu_si128(reinterpret_cast<__m128i*>(output.End()),
                             _mm_unpacklo_epi8(block, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(output.End() + 8),
                             _mm_unpackhi_epi8(block, zero));
            output.Advance(16);
            i += 16;
        }
#endif
        if (i == size) {
            break;
        }
        const unsigned char byte = bytes[i];
        if (!IsLeadByte(byte)) {
            output.One(byte);
            ++i;
            continue;
        }
        if (i + 1 == size) {
            output.One(kReplacementCharacter);
            ++i;
            continue;
        }
        const char16_t unit = table->pair[(byte - 0x80u) * 256 + bytes[i + 1]];
        if (unit != 0) {
            output.Two(unit);
            i += 2;
        } else {
            i += ReadUncommonPair(*table, bytes, size, i, output);
        }
    }
    out.resize(output.written());
    return true;
}

bool HoldsBeyondGbk(std::string_view text) {
    const GbkTable* table = Table();
    if (table == nullptr) {
        return false;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i + 1 < size) {
        const unsigned char lead = bytes[i];
        if (!IsLeadByte(lead)) {
            ++i;
            continue;
        }
        const unsigned char trail = bytes[i + 1];
        const std::size_t index = (lead - 0x80u) * 256 + trail;
        if (IsBeyondGbk(*table, index)) {
            return true;
        }
        if (table->pair[index] == 0 && IsFourByteLead(lead) && IsDigit(trail) && size - i >= 4 &&
            FourByteCharacter(*table, bytes + i) != 0) {
            return true;
        }
        i += 2;
    }
    return false;
}

}  // namespace moying
