/*
 * Converts text between code pages and UTF-16, always by way of a std::u16string. DecodeToU16
 * reads the input and EncodeFromU16 writes the output. Both send GBK and GB18030 names to the
 * program's own GBK decoder and encoder, and every other charset to iconv, replacing bad input
 * instead of failing. The public byte functions treat Bytes as little-endian UTF-16: they cut
 * input at the first zero and may add a two-byte terminator. Utf16ToGbk first merges pinyin
 * accents, so a base letter plus a combining mark becomes one character before encoding.
 */
#include "text/code_page.h"

#include <iconv.h>
#include <strings.h>

#include <array>
#include <cerrno>

#include "text/gbk_decoder.h"
#include "text/gbk_encoder.h"

namespace moying {
namespace {

// Owns one iconv conversion descriptor.
class Iconv {
public:
    Iconv(const char* to, const char* from) : handle_(iconv_open(to, from)) {}
    ~Iconv() {
        if (ok()) {
            iconv_close(handle_);
        }
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    // iconv_open returns (iconv_t)-1 on failure, so the destructor closes only a descriptor that
    // actually opened.
    bool ok() const { return handle_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return handle_; }

private:
    iconv_t handle_;
};

constexpr char16_t kReplacementCharacter = u'\uFFFD';

bool IsHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// True for the names iconv gives code page 936 and GB18030: text in either is the program's
// own text, read and written by its own rule.
bool NamesGbk(const char* charset) {
    for (const char* name : {"CP936", "GBK", "MS936", "WINDOWS-936", "GB18030"}) {
        if (strcasecmp(charset, name) == 0) {
            return true;
        }
    }
    return false;
}

// Decodes input into UTF-16 units; each byte iconv rejects becomes U+FFFD. GBK and GB18030
// are read in the units of IsLeadByte (text.h).
bool DecodeToU16(std::string_view input, const char* fromCharset, std::u16string& out) {
    if (NamesGbk(fromCharset)) {
        return DecodeGbk(input, out);
    }
    // UTF-16LE is named explicitly so flush can build each unit low byte first, whatever the
    // host's byte order.
    Iconv cd("UTF-16LE", fromCharset);
    if (!cd.ok()) {
        return false;
    }
    out.clear();
    std::array<char, 4096> buffer;
    char* in = const_cast<char*>(input.data());
    size_t inLeft = input.size();
    // Takes byte pairs from the buffer start up to where iconv stopped writing.
    auto flush = [&](const char* end) {
        for (const char* p = buffer.data(); p + 1 < end; p += 2) {
            out.push_back(static_cast<char16_t>(static_cast<unsigned char>(p[0]) |
                                                (static_cast<unsigned char>(p[1]) << 8)));
        }
    };
    while (inLeft > 0) {
        char* outPtr = buffer.data();
        size_t outLeft = buffer.size();
        size_t result = iconv(cd.get(), &in, &inLeft, &outPtr, &outLeft);
        flush(outPtr);
        // Any result but -1 means iconv took all of the input.
        if (result != static_cast<size_t>(-1)) {
            break;
        }
        // The buffer filled and has already been flushed, so the loop resumes with an empty buffer
        // at the point where iconv stopped.
        if (errno == E2BIG) {
            continue;
        }
        // EILSEQ (invalid sequence) or EINVAL (truncated at the end): replace one byte.
        out.push_back(kReplacementCharacter);
        ++in;
        --inLeft;
        // Resets the conversion state before resuming. For example, the UTF-8 bytes 41 FF 42
        // convert 'A', stop at FF with EILSEQ, push U+FFFD, skip FF, and then convert 'B'.
        iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);
    }
    return true;
}

// Encodes UTF-16 units into toCharset; each character it cannot hold becomes "?". GBK and
// GB18030 are written as the program's own text (gbk_encoder.h).
bool EncodeFromU16(std::u16string_view units, const char* toCharset, std::string& out) {
    if (NamesGbk(toCharset)) {
        out.clear();
        return EncodeGbk(units, out);
    }
    Iconv cd(toCharset, "UTF-16LE");
    if (!cd.ok()) {
        return false;
    }
    // The little-endian byte stream matches the "UTF-16LE" given to iconv_open.
    std::string input;
    input.reserve(units.size() * 2);
    for (char16_t unit : units) {
        input.push_back(static_cast<char>(unit & 0xFF));
        input.push_back(static_cast<char>(unit >> 8));
    }
    out.clear();
    std::array<char, 4096> buffer;
    char* in = input.data();
    size_t inLeft = input.size();
    while (inLeft > 0) {
        char* outPtr = buffer.data();
        size_t outLeft = buffer.size();
        size_t result = iconv(cd.get(), &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer.data(), outPtr);
        if (result != static_cast<size_t>(-1)) {
            break;
        }
        if (errno == E2BIG) {
            continue;
        }
        // A character the target cannot hold, or a lone surrogate: one "?" for it.
        size_t index = static_cast<size_t>(in - input.data()) / 2;
        size_t skip = 2;
        if (index + 1 < units.size() && IsHighSurrogate(units[index]) &&
            IsLowSurrogate(units[index + 1])) {
            skip = 4;
        }
        // Keeps the skip within what is left; a lone high surrogate at the end skips only its own
        // two bytes.
        skip = std::min(skip, inLeft);
        out.push_back('?');
        in += skip;
        inLeft -= skip;
        iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);
    }
    return true;
}

// Stops at the first zero unit and ignores a trailing odd byte. For example, 41 00 42 00 00 00 43
// 00 gives "AB".
std::u16string UnitsFromBytes(const Bytes& bytes) {
    std::u16string units;
    units.reserve(bytes.size() / 2);
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        char16_t unit = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
        if (unit == 0) {
            break;
        }
        units.push_back(unit);
    }
    return units;
}

// Writes each unit low byte first; terminator appends one zero unit.
Bytes BytesFromUnits(std::u16string_view units, bool terminator) {
    Bytes bytes;
    bytes.reserve(units.size() * 2 + 2);
    for (char16_t unit : units) {
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    if (terminator) {
        bytes.push_back(0);
        bytes.push_back(0);
    }
    return bytes;
}

struct Composition {
    char16_t base;
    char16_t mark;
    char16_t composed;
};

// The accented letters GBK holds (those of pinyin), as base letter plus combining mark.
constexpr Composition kCompositions[] = {
    {u'a', 0x0300, 0x00E0},   {u'a', 0x0301, 0x00E1},   {u'a', 0x0304, 0x0101},
    {u'a', 0x030C, 0x01CE},   {u'e', 0x0300, 0x00E8},   {u'e', 0x0301, 0x00E9},
    {u'e', 0x0302, 0x00EA},   {u'e', 0x0304, 0x0113},   {u'e', 0x030C, 0x011B},
    {u'i', 0x0300, 0x00EC},   {u'i', 0x0301, 0x00ED},   {u'i', 0x0304, 0x012B},
    {u'i', 0x030C, 0x01D0},   {u'o', 0x0300, 0x00F2},   {u'o', 0x0301, 0x00F3},
    {u'o', 0x0304, 0x014D},   {u'o', 0x030C, 0x01D2},   {u'u', 0x0300, 0x00F9},
    {u'u', 0x0301, 0x00FA},   {u'u', 0x0304, 0x016B},   {u'u', 0x0308, 0x00FC},
    {u'u', 0x030C, 0x01D4},   {0x00FC, 0x0300, 0x01DC}, {0x00FC, 0x0301, 0x01D8},
    {0x00FC, 0x0304, 0x01D6}, {0x00FC, 0x030C, 0x01DA}, {u'n', 0x0300, 0x01F9},
    {u'n', 0x0301, 0x0144},   {u'n', 0x030C, 0x0148},
};

// Only marks U+0300 to U+036F that follow a listed base are merged; other marks are kept as they
// are. Because out.back() is replaced in place, merges chain: u, U+0308, U+0301 first gives
// U+00FC, then U+01D8.
std::u16string ComposeAccents(std::u16string_view units) {
    std::u16string out;
    out.reserve(units.size());
    for (char16_t unit : units) {
        bool composed = false;
        if (!out.empty() && unit >= 0x0300 && unit <= 0x036F) {
            for (const Composition& c : kCompositions) {
                if (c.base == out.back() && c.mark == unit) {
                    out.back() = c.composed;
                    composed = true;
                    break;
                }
            }
        }
        if (!composed) {
            out.push_back(unit);
        }
    }
    return out;
}

}  // namespace

// Any other code page gives nullptr, which the byte functions below turn into an empty result.
const char* CodePageCharset(int codePage) {
    switch (codePage) {
        case 936:
            return "CP936";
        case 65001:
            return "UTF-8";
        case 54936:
            return "GB18030";
        case 950:
            return "BIG5";
        case 932:
            return "CP932";
        case 949:
            return "CP949";
        case 1200:
            return "UTF-16LE";
        case 1201:
            return "UTF-16BE";
        case 1252:
            return "CP1252";
        case 20127:
            return "ASCII";
        case 28591:
            return "ISO-8859-1";
        default:
            return nullptr;
    }
}

// out is assigned only when both steps succeed; on failure it keeps its old contents.
bool ConvertCharset(std::string_view input, const char* fromCharset, const char* toCharset,
                    std::string& out) {
    std::u16string units;
    std::string converted;
    if (!DecodeToU16(input, fromCharset, units) || !EncodeFromU16(units, toCharset, converted)) {
        return false;
    }
    out = std::move(converted);
    return true;
}

std::u16string GbkToU16(std::string_view gbk) {
    std::u16string units;
    DecodeGbk(gbk, units);
    return units;
}

// When DecodeGbk reports failure, sources is reset to {{0}, {}}, but the units decoded so far are
// still returned.
std::u16string GbkToU16(std::string_view gbk, UnitSources& sources) {
    std::u16string units;
    if (!DecodeGbk(gbk, units, &sources)) {
        sources = UnitSources{{0}, {}};
    }
    return units;
}

// The result of EncodeFromU16 is not checked; "CP936" is handled by EncodeGbk.
Text U16ToGbk(std::u16string_view utf16) {
    Text text;
    EncodeFromU16(utf16, "CP936", text);
    return text;
}

std::string U16ToUtf8(std::u16string_view utf16) {
    std::string text;
    EncodeFromU16(utf16, "UTF-8", text);
    return text;
}

std::u16string Utf8ToU16(std::string_view utf8) {
    std::u16string units;
    DecodeToU16(utf8, "UTF-8", units);
    return units;
}

Text Utf8ToGbk(std::string_view utf8) {
    return U16ToGbk(Utf8ToU16(utf8));
}

// Makes a round trip through UTF-16 Bytes. The terminator added by MultiByteToUtf16 is where
// UnitsFromBytes stops, and empty or undecodable text yields an empty Text.
Text GbkToUtf8(const Text& text) {
    return Utf16ToMultiByte(MultiByteToUtf16(text, kCodePageGbk), kCodePageUtf8);
}

Bytes MultiByteToUtf16(const Text& text, int codePage) {
    const char* charset = CodePageCharset(codePage);
    std::u16string units;
    std::string_view input = UpToZero(text);
    // Empty input, after the cut at the first zero, gives empty Bytes rather than a lone
    // terminator.
    if (charset == nullptr || input.empty() || !DecodeToU16(input, charset, units)) {
        return {};
    }
    return BytesFromUnits(units, true);
}

Text Utf16ToMultiByte(const Bytes& utf16, int codePage) {
    const char* charset = CodePageCharset(codePage);
    Text text;
    if (charset == nullptr || !EncodeFromU16(UnitsFromBytes(utf16), charset, text)) {
        return {};
    }
    return text;
}

// With dropTerminator the trailing zero unit is left off.
Bytes GbkToUtf16(const Text& text, bool dropTerminator) {
    std::string_view input = UpToZero(text);
    if (input.empty()) {
        return {};
    }
    return BytesFromUnits(GbkToU16(input), !dropTerminator);
}

Text Utf16ToGbk(const Bytes& utf16) {
    return U16ToGbk(ComposeAccents(UnitsFromBytes(utf16)));
}

Text Utf16BytesToText(const Bytes& utf16) {
    std::u16string units = UnitsFromBytes(utf16);
    // A leading byte-order mark U+FEFF is dropped before encoding.
    if (!units.empty() && units.front() == u'\uFEFF') {
        units.erase(0, 1);
    }
    return U16ToGbk(units);
}

}  // namespace moying
