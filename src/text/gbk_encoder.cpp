#include "text/gbk_encoder.h"

#include <iconv.h>

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "text/gb18030_codes.h"

namespace moying {
namespace {

// A character's bytes as one number, first byte highest: two bytes below 0x10000, four above.
// 0 where the character has none.
using Code = std::uint32_t;

// The bytes iconv writes for the one character (UTF-32LE in), or 0 when it writes none, or
// anything but two or four bytes.
Code CodeOf(iconv_t cd, char32_t character) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::array<unsigned char, 4> input = {static_cast<unsigned char>(character & 0xFF),
                                          static_cast<unsigned char>((character >> 8) & 0xFF),
                                          static_cast<unsigned char>((character >> 16) & 0xFF), 0};
    char* in = reinterpret_cast<char*>(input.data());
    std::size_t inLeft = input.size();
    std::array<unsigned char, 8> bytes{};
    char* out = reinterpret_cast<char*>(bytes.data());
    std::size_t outLeft = bytes.size();
    if (iconv(cd, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0) {
        return 0;
    }
    const std::size_t length = bytes.size() - outLeft;
    if (length != 2 && length != 4) {
        return 0;
    }
    Code code = 0;
    for (std::size_t i = 0; i < length; ++i) {
        code = (code << 8) | bytes[i];
    }
    return code;
}

struct GbkCodes {
    // Indexed by the unit, for every character of the basic plane from U+0080 on.
    std::array<Code, 0x10000> basic{};
    // The characters beyond the basic plane that GB18030 writes as a pair.
    std::vector<std::pair<char32_t, Code>> widePairs;
};

std::unique_ptr<GbkCodes> MakeCodes() {
    const iconv_t gbk = iconv_open("CP936", "UTF-32LE");
    const iconv_t gb18030 = iconv_open("GB18030", "UTF-32LE");
    const iconv_t reader = iconv_open("UTF-32LE", "GB18030");
    const auto failed = reinterpret_cast<iconv_t>(-1);
    auto close = [failed](iconv_t cd) {
        if (cd != failed) {
            iconv_close(cd);
        }
    };
    std::unique_ptr<GbkCodes> codes;
    if (gbk != failed && gb18030 != failed && reader != failed) {
        codes = std::make_unique<GbkCodes>();
        for (char32_t c = 0x80; c <= 0xFFFF; ++c) {
            if ((c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFD) {
                continue;
            }
            // GBK's own bytes where it has two for the character; a lone byte (the euro sign's
            // 0x80) would read back as a lead, so GB18030's pair serves there.
            Code code = CodeOf(gbk, c);
            if (code == 0 || code > 0xFFFF) {
                code = CodeOf(gb18030, c);
            }
            codes->basic[c] = code;
        }
        for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
            for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
                iconv(reader, nullptr, nullptr, nullptr, nullptr);
                std::array<char, 2> pair = {static_cast<char>(lead), static_cast<char>(trail)};
                std::array<unsigned char, 4> unit{};
                char* in = pair.data();
                std::size_t inLeft = pair.size();
                char* out = reinterpret_cast<char*>(unit.data());
                std::size_t outLeft = unit.size();
                if (iconv(reader, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1) ||
                    outLeft != 0) {
                    continue;
                }
                const char32_t character = unit[0] | (unit[1] << 8) | (unit[2] << 16);
                const Code code = lead << 8 | trail;
                if (character > 0xFFFF && CodeOf(gb18030, character) == code) {
                    codes->widePairs.emplace_back(character, code);
                }
            }
        }
    }
    close(gbk);
    close(gb18030);
    close(reader);
    return codes;
}

const GbkCodes* Codes() {
    static const std::unique_ptr<GbkCodes> codes = MakeCodes();
    return codes.get();
}

Code WideCode(const GbkCodes& codes, char32_t character) {
    for (const auto& [wide, code] : codes.widePairs) {
        if (wide == character) {
            return code;
        }
    }
    // Every character beyond the basic plane but those few is a four-byte code, in order.
    const std::array<unsigned char, 4> bytes =
        FourByteCode(kFirstSupplementaryCode + (character - 0x10000));
    return Code{bytes[0]} << 24 | Code{bytes[1]} << 16 | Code{bytes[2]} << 8 | bytes[3];
}

void Append(Code code, std::string& out) {
    if (code > 0xFFFF) {
        out.push_back(static_cast<char>(code >> 24));
        out.push_back(static_cast<char>((code >> 16) & 0xFF));
    }
    out.push_back(static_cast<char>((code >> 8) & 0xFF));
    out.push_back(static_cast<char>(code & 0xFF));
}

}  // namespace

bool EncodeGbk(std::u16string_view units, std::string& out) {
    const GbkCodes* codes = Codes();
    if (codes == nullptr) {
        return false;
    }
    out.reserve(out.size() + units.size() * 2);
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t unit = units[i];
        if (unit < 0x80) {
            out.push_back(static_cast<char>(unit));
        } else if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() &&
                   units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            const char32_t character =
                0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            Append(WideCode(*codes, character), out);
            ++i;
        } else if (const Code code = codes->basic[unit]; code != 0) {
            Append(code, out);
        } else {
            out.push_back('?');
        }
    }
    return true;
}

}  // namespace moying
