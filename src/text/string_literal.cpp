/*
 * Turns the text between a script string's quotes into the UTF-16 units it stands for, in one pass
 * from left to right. Plain units are copied as they are. On a backslash, the next unit picks the
 * case, and hexadecimal escapes go through ReadHexDigits, which checks their length and their
 * digits. The mode only decides what happens to input a script would reject: Strict gives nullopt,
 * and Lenient keeps the unit as it stands.
 */
#include "text/string_literal.h"

namespace moying {
namespace {

bool IsLineBreak(char16_t c) {
    return c == u'\n' || c == u'\r' || c == 0x2028 || c == 0x2029;
}

int HexValue(char16_t c) {
    if (c >= u'0' && c <= u'9') {
        return c - u'0';
    }
    if (c >= u'a' && c <= u'f') {
        return c - u'a' + 10;
    }
    if (c >= u'A' && c <= u'F') {
        return c - u'A' + 10;
    }
    return -1;
}

bool IsOctalDigit(char16_t c) {
    return c >= u'0' && c <= u'7';
}

}  // namespace

int ReadHexDigits(std::u16string_view body, size_t offset, size_t digits) {
    if (offset + digits > body.size()) {
        return -1;
    }
    int value = 0;
    for (size_t i = 0; i < digits; ++i) {
        int digit = HexValue(body[offset + i]);
        if (digit < 0) {
            return -1;
        }
        value = value * 16 + digit;
    }
    return value;
}

std::optional<std::u16string> ResolveStringLiteral(std::u16string_view body, LiteralMode mode) {
    const bool strict = mode == LiteralMode::Strict;
    std::u16string out;
    out.reserve(body.size());
    size_t i = 0;
    while (i < body.size()) {
        char16_t c = body[i];
        if (c != u'\\') {
            // Only the apostrophe and line breaks are rejected here; an unescaped double quote is
            // kept in either mode.
            if (strict && (c == u'\'' || IsLineBreak(c))) {
                return std::nullopt;
            }
            out.push_back(c);
            ++i;
            continue;
        }
        if (i + 1 == body.size()) {
            // A lone backslash at the end would escape the closing apostrophe.
            if (strict) {
                return std::nullopt;
            }
            out.push_back(c);
            ++i;
            continue;
        }
        char16_t e = body[i + 1];
        // The backslash and the escape unit are both consumed here; the cases below move i further
        // only for the units they read after them.
        i += 2;
        switch (e) {
            case u'b':
                out.push_back(u'\b');
                break;
            case u't':
                out.push_back(u'\t');
                break;
            case u'n':
                out.push_back(u'\n');
                break;
            case u'v':
                out.push_back(u'\v');
                break;
            case u'f':
                out.push_back(u'\f');
                break;
            case u'r':
                out.push_back(u'\r');
                break;
            case u'\r':
                // A line continuation: the break itself disappears.
                if (i < body.size() && body[i] == u'\n') {
                    ++i;
                }
                break;
            case u'\n':
            case 0x2028:
            case 0x2029:
                break;
            case u'x':
            case u'u': {
                size_t digits = e == u'x' ? 2 : 4;
                int value = ReadHexDigits(body, i, digits);
                if (value < 0) {
                    if (strict) {
                        return std::nullopt;
                    }
                    // Only the letter is kept: for \x4G the output is x, and the 4 and the G are
                    // then read as plain units.
                    out.push_back(e);
                    break;
                }
                out.push_back(static_cast<char16_t>(value));
                i += digits;
                break;
            }
            default:
                if (IsOctalDigit(e)) {
                    // Legacy octal escape: up to three digits, at most \377.
                    int value = e - u'0';
                    // A first digit of 0 to 3 allows three digits and any other allows two, so the
                    // value stays at most 255. \377 gives 3*64+7*8+7 = 255, while \400 reads only
                    // 40, giving 32, and its last 0 stays a plain unit.
                    size_t maxDigits = e <= u'3' ? 3 : 2;
                    for (size_t n = 1; n < maxDigits && i < body.size() && IsOctalDigit(body[i]);
                         ++n, ++i) {
                        value = value * 8 + (body[i] - u'0');
                    }
                    out.push_back(static_cast<char16_t>(value));
                } else {
                    out.push_back(e);
                }
                break;
        }
    }
    return out;
}

}  // namespace moying
