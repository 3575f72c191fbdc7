// The body of a single-quoted script string literal, with its backslash escapes resolved.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace moying {

enum class LiteralMode {
    // As a script would read it: an unescaped apostrophe or line break, a backslash
    // at the very end, or a malformed \x or \u escape makes the literal invalid.
    Strict,
    // Never invalid: such characters are kept as they stand.
    Lenient,
};

// Resolves \b \t \n \v \f \r, \' \" \\, octal escapes (\0 to \377), \xHH, \uHHHH, a
// backslash before a line break (both removed), and a backslash before any other
// character (that character). Answers nullopt only in Strict mode.
std::optional<std::u16string> ResolveStringLiteral(std::u16string_view body, LiteralMode mode);

// The value of `digits` hexadecimal digits at body[offset]; -1 when they are not all there.
int ReadHexDigits(std::u16string_view body, size_t offset, size_t digits);

}  // namespace moying
