// The text routines over any text: searching, cutting, replacing, percent-encoding, escape
// decoding and the code-page conversions. The first byte picks the routine and its flags.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_input.h"
#include "text/code_page.h"
#include "text/decode_escapes.h"
#include "text/find_text.h"
#include "text/replace_many.h"
#include "text/text.h"
#include "text/text_primitives.h"
#include "text/unit_decoding.h"
#include "text/url_encode.h"
#include "text/walking_search.h"

namespace {

using moying::Text;

// Copies the text's characters in order into the byte buffer, one element per character, so case 6
// hands the raw input to the UTF-16 routines.
moying::Bytes BytesOf(const Text& text) {
    return {text.begin(), text.end()};
}

}  // namespace

// The first byte picks the routine from its low three bits, and bits 0x80 and 0x40 set the two
// flags, so all three vary on their own. For example, 0x8A gives 138 % 8 = 2 with flag on and
// other off.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    moying::fuzz::FuzzInput input(data, size);
    const std::uint8_t choice = input.Byte();
    const bool flag = (choice & 0x80) != 0;
    const bool other = (choice & 0x40) != 0;
    // The second byte read as signed, -128 to 127. It is FindText's start position in case 0 and a
    // code-page number in cases 6 and 7.
    const int start = static_cast<std::int8_t>(input.Byte());

    switch (choice % 8) {
        case 0: {
            const Text needle = input.Piece();
            const Text text = input.Rest();
            const int found = moying::FindText(text, needle, start, flag);
            // FindText answers -1 or a one-based position from 1 to the text's size plus one;
            // anything else stops the run.
            if (found != -1 && (found < 1 || static_cast<std::size_t>(found) > text.size() + 1)) {
                __builtin_trap();
            }
            // The fast search must answer what a walk character by character answers.
            const std::string_view view = moying::UpToZero(text);
            const std::string_view wanted = moying::UpToZero(needle);
            // Turns the one-based start into a zero-based offset. A start of 3 gives 2, and a
            // start of 0 or -5 gives 0, the beginning.
            const std::size_t from = start < 1 ? 0 : static_cast<std::size_t>(start) - 1;
            // The walk is compared only for a non-empty needle that starts inside the text before
            // its first zero byte; otherwise only the range check above holds.
            if (!wanted.empty() && from < view.size()) {
                const std::size_t walked = moying::test::WalkingSearch(view, wanted, from, flag);
                // The walk answers a zero-based offset, so 4 must match a found position of 5.
                if (found !=
                    (walked == std::string_view::npos ? -1 : static_cast<int>(walked) + 1)) {
                    __builtin_trap();
                }
            }
            break;
        }
        case 1: {
            const Text left = input.Piece();
            const Text right = input.Piece();
            moying::TextBetween(input.Rest(), left, right, start, flag);
            break;
        }
        case 2: {
            // Six pieces in turn make three search and replacement pairs; empty pieces make empty
            // pairs.
            moying::Replacement pairs[3];
            for (auto& pair : pairs) {
                pair.search = input.Piece();
                pair.replacement = input.Piece();
            }
            const Text text = input.Rest();
            // The expected text is the input up to its first zero byte, with each pair applied in
            // order to the result of the one before; ReplaceMany must give the same.
            Text walked(moying::UpToZero(text));
            for (const auto& pair : pairs) {
                walked = moying::test::WalkingReplace(walked, moying::UpToZero(pair.search),
                                                      moying::UpToZero(pair.replacement), true);
            }
            if (moying::ReplaceMany(text, pairs) != walked) {
                __builtin_trap();
            }
            break;
        }
        case 3:
            moying::UrlEncode(input.Rest(), flag, other);
            break;
        case 4:
            moying::DecodeEscapes(input.Rest());
            break;
        case 5: {
            const Text text = input.Rest();
            moying::GbkToUtf8(text);
            moying::Utf8ToGbk(text);
            // The program's text read by table must read as the converters read each unit (and
            // each four-byte character) alone, with the units that stand for more than one
            // byte marked alike, and so must the charset conversion.
            const moying::test::UnitDecoding expected = moying::test::DecodeUnitByUnit(text);
            moying::UnitSources sources;
            // GbkToU16 also fills sources with the number of input bytes behind each unit, checked
            // below.
            const std::u16string units = moying::GbkToU16(text, sources);
            if (units != expected.units) {
                __builtin_trap();
            }
            std::size_t bytes = 0;
            // Each unit must come from as many bytes as the unit-by-unit reading says, and the
            // counts are summed for the check that follows.
            for (std::size_t i = 0; i < units.size(); ++i) {
                if (sources.BytesOf(i) != static_cast<std::size_t>(expected.bytes[i])) {
                    __builtin_trap();
                }
                bytes += sources.BytesOf(i);
            }
            // All bytes must be used, and the unit count plus ExtraBytes over every unit must
            // equal the byte count. Two units from a two-byte character and one ASCII byte give 2
            // + 1 = 3.
            if (bytes != text.size() ||
                units.size() + sources.ExtraBytes(0, units.size()) != bytes) {
                __builtin_trap();
            }
            moying::HoldsBeyondGbk(text);
            std::string converted;
            moying::ConvertCharset(text, "CP936", "UTF-16LE", converted);
            // The CP936 conversion must give two bytes per unit, byte for byte the units GbkToU16
            // produced.
            if (converted.size() != 2 * units.size() ||
                std::memcmp(converted.data(), units.data(), converted.size()) != 0) {
                __builtin_trap();
            }
            // These round trips are run only to exercise them; their results are not checked.
            moying::U16ToGbk(moying::Utf8ToU16(text));
            moying::U16ToUtf8(moying::GbkToU16(text));
            moying::GbkToUtf16(text, flag);
            break;
        }
        case 6: {
            const moying::Bytes bytes = BytesOf(input.Rest());
            // GBK written from any UTF-16 holds no unit led by 0x80 or 0xFF, which no
            // character is.
            const Text gbk = moying::Utf16ToGbk(bytes);
            // Steps by character length, so only lead bytes are tested and trail bytes may hold
            // any value.
            for (std::size_t i = 0; i < gbk.size(); i += moying::CharacterLength(gbk, i)) {
                const auto byte = static_cast<unsigned char>(gbk[i]);
                if (byte == 0x80 || byte == 0xFF) {
                    __builtin_trap();
                }
            }
            moying::Utf16BytesToText(bytes);
            moying::Utf16ToMultiByte(bytes, flag ? moying::kCodePageUtf8 : moying::kCodePageGbk);
            // A code page without a converter gives empty text.
            moying::Utf16ToMultiByte(bytes, start);
            break;
        }
        default: {
            const Text text = input.Rest();
            moying::MultiByteToUtf16(text, flag ? moying::kCodePageUtf8 : moying::kCodePageGbk);
            // The signed start byte is used again as an arbitrary code page.
            moying::MultiByteToUtf16(text, start);
            std::string out;
            moying::ConvertCharset(text, "UTF-8", "GBK", out);
            break;
        }
    }
    return 0;
}
