#include "text/decode_escapes.h"

#include "text/code_page.h"
#include "text/string_literal.h"
#include "text/text_primitives.h"

namespace moying {
namespace {

// Stands for a CR LF pair while the text passes through the escape resolution.
constexpr char kLineBreakMark[] = "{$}";
// The right single quotation mark in GBK; apostrophes travel as it.
constexpr char kRightQuote[] = "\xA1\xAF";

}  // namespace

std::u16string Unescape(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const char16_t c = text[i];
        if (c == u'%') {
            if (i + 1 < text.size() && text[i + 1] == u'u') {
                const int unit = ReadHexDigits(text, i + 2, 4);
                if (unit >= 0) {
                    out.push_back(static_cast<char16_t>(unit));
                    i += 6;
                    continue;
                }
            }
            const int byte = ReadHexDigits(text, i + 1, 2);
            if (byte >= 0) {
                out.push_back(static_cast<char16_t>(byte));
                i += 3;
                continue;
            }
        }
        out.push_back(c);
        ++i;
    }
    return out;
}

Text DecodeEscapes(const Text& text) {
    Text prepared = ReplaceAll(Text(UpToZero(text)), "\r\n", kLineBreakMark);
    if (!prepared.empty() && prepared.front() == '\r') {
        prepared.erase(0, 1);
    }
    prepared = ReplaceAll(prepared, "\\u", "%u");
    prepared = ReplaceAll(prepared, "'", kRightQuote);

    // Lenient resolution never fails, so there is no empty result to fall back from.
    const std::u16string resolved =
        ResolveStringLiteral(GbkToU16(prepared), LiteralMode::Lenient).value_or(u"");
    Text decoded(UpToZero(U16ToGbk(Unescape(resolved))));

    decoded = ReplaceAll(decoded, kRightQuote, "'");
    return ReplaceAll(decoded, kLineBreakMark, "\r\n");
}

}  // namespace moying
