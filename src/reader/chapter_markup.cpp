#include "reader/chapter_markup.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "text/code_page.h"
#include "text/text_primitives.h"

namespace moying {
namespace {

constexpr std::uint32_t kLastCodePoint = 0x10FFFF;

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// The length of the line-break tag at the start of text, or 0.
std::size_t LineBreakTagLength(std::string_view text) {
    if (text.size() < 4 || text[0] != '<' || (text[1] != 'b' && text[1] != 'B') ||
        (text[2] != 'r' && text[2] != 'R')) {
        return 0;
    }
    std::size_t i = 3;
    while (i < text.size() && IsBlank(text[i])) {
        ++i;
    }
    if (i < text.size() && text[i] == '/') {
        ++i;
        while (i < text.size() && IsBlank(text[i])) {
            ++i;
        }
    }
    return i < text.size() && text[i] == '>' ? i + 1 : 0;
}

int DigitValue(char c, bool hex) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (hex && c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (hex && c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// The program-text bytes of a code point (GB18030's where GBK lacks it), or nothing for what
// no text holds: a surrogate, U+FFFD, a number past the last code point.
std::optional<Text> GbkOf(std::uint32_t codePoint) {
    if (codePoint == 0 || (codePoint >= 0xD800 && codePoint <= 0xDFFF) ||
        codePoint > kLastCodePoint) {
        return std::nullopt;
    }
    std::u16string units;
    if (codePoint > 0xFFFF) {
        units += static_cast<char16_t>(0xD800 + ((codePoint - 0x10000) >> 10));
        units += static_cast<char16_t>(0xDC00 + ((codePoint - 0x10000) & 0x3FF));
    } else {
        units += static_cast<char16_t>(codePoint);
    }
    // The encoder writes "?" for what it cannot hold.
    Text gbk = U16ToGbk(units);
    if (gbk.empty() || (gbk == "?" && codePoint != '?')) {
        return std::nullopt;
    }
    return gbk;
}

// The numeric reference at the start of text ("&#" digits ";" or "&#x" hex digits ";"): its
// length and its GBK bytes, or nothing.
std::optional<Text> NumericReference(std::string_view text, std::size_t& length) {
    if (text.size() < 4 || text[1] != '#') {
        return std::nullopt;
    }
    const bool hex = text[2] == 'x' || text[2] == 'X';
    std::size_t i = hex ? 3 : 2;
    const std::size_t firstDigit = i;
    std::uint32_t codePoint = 0;
    for (int digit = 0; i < text.size() && (digit = DigitValue(text[i], hex)) >= 0; ++i) {
        // Past the last code point the value stays there, so that no run of digits overflows.
        codePoint = codePoint > kLastCodePoint
                        ? codePoint
                        : codePoint * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
    }
    if (i == firstDigit || i == text.size() || text[i] != ';') {
        return std::nullopt;
    }
    std::optional<Text> gbk = GbkOf(codePoint);
    if (gbk) {
        length = i + 1;
    }
    return gbk;
}

struct NamedReference {
    std::string_view name;  // without "&", with ";"
    char character;
};

constexpr NamedReference kNamedReferences[] = {
    {"nbsp;", ' '}, {"amp;", '&'}, {"lt;", '<'}, {"gt;", '>'}, {"quot;", '"'}, {"apos;", '\''},
};

// What the markup at the start of text decodes to, and its length; nothing when text does not
// start with markup.
std::optional<Text> MarkupAt(std::string_view text, std::size_t& length) {
    if (text[0] == '<') {
        length = LineBreakTagLength(text);
        return length != 0 ? std::optional<Text>("\r\n") : std::nullopt;
    }
    for (const NamedReference& reference : kNamedReferences) {
        if (text.substr(1, reference.name.size()) == reference.name) {
            length = 1 + reference.name.size();
            return Text(1, reference.character);
        }
    }
    return NumericReference(text, length);
}

}  // namespace

Text DecodeChapterMarkup(const Text& text) {
    if (text.find_first_of("<&") == Text::npos) {
        return text;
    }
    Text result;
    result.reserve(text.size());
    const std::string_view view = text;
    std::size_t copied = 0;
    std::size_t i = 0;
    while (i < view.size()) {
        const char c = view[i];
        if (c == '<' || c == '&') {
            std::size_t length = 0;
            if (std::optional<Text> decoded = MarkupAt(view.substr(i), length)) {
                result.append(view.substr(copied, i - copied));
                result += *decoded;
                i += length;
                copied = i;
                continue;
            }
        }
        i += CharacterLength(view, i);
    }
    result.append(view.substr(copied));
    return result;
}

}  // namespace moying
