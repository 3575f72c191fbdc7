/*
 * Byte-level text helpers that walk a Text with CharacterLength, so that splits land only where
 * characters start. MatchesAt compares at a single offset, and Split calls it at each character
 * start as it walks. ReplaceEvery and ReplaceAll leave the matching to ReplaceOccurrences and only
 * gather the pieces it hands back. DecimalValue parses a number and saturates at the ends of the
 * range, and the quote marker is expanded through ReplaceAll.
 */
#include "text/text_primitives.h"

#include <limits>

#include "text/character_search.h"

namespace moying {
namespace {

unsigned char Byte(std::string_view text, size_t offset) {
    return static_cast<unsigned char>(text[offset]);
}

unsigned char FoldAscii(unsigned char byte) {
    return (byte >= 'A' && byte <= 'Z') ? static_cast<unsigned char>(byte + ('a' - 'A')) : byte;
}

}  // namespace

size_t CharacterLength(std::string_view text, size_t offset) {
    // A lead byte that is the last byte of the text counts as a unit of one, so offset plus the
    // length never passes the end.
    return (IsLeadByte(Byte(text, offset)) && offset + 1 < text.size()) ? 2 : 1;
}

bool MatchesAt(std::string_view text, size_t offset, std::string_view needle, bool ignoreCase) {
    // The check is written as a subtraction so that offset plus the needle size cannot overflow;
    // nothing here checks that offset is the start of a character.
    if (offset > text.size() || text.size() - offset < needle.size()) {
        return false;
    }
    size_t i = 0;
    while (i < needle.size()) {
        unsigned char want = Byte(needle, i);
        unsigned char have = Byte(text, offset + i);
        if (IsLeadByte(want)) {
            // Both bytes of a two-byte character compare exactly.
            size_t length = CharacterLength(needle, i);
            if (needle.substr(i, length) != text.substr(offset + i, length)) {
                return false;
            }
            i += length;
            continue;
        }
        // Only ASCII bytes of the needle reach this line, so folding covers A to Z alone.
        if (ignoreCase ? FoldAscii(want) != FoldAscii(have) : want != have) {
            return false;
        }
        ++i;
    }
    return true;
}

Text Left(const Text& text, int n) {
    if (n <= 0) {
        return {};
    }
    return text.substr(0, static_cast<size_t>(n));
}

Text Mid(const Text& text, int position, int n) {
    if (position < 1 || static_cast<size_t>(position) > text.size() || n <= 0) {
        return {};
    }
    return text.substr(static_cast<size_t>(position - 1), static_cast<size_t>(n));
}

bool ReplaceEvery(std::string_view text, std::string_view search, std::string_view replacement,
                  bool ignoreCase, Text& out) {
    // out's own room is used again: a list of replacements run over one text allocates twice,
    // not once for each pair.
    out.clear();
    return ReplaceOccurrences(text, search, replacement, ignoreCase, [&](std::string_view piece) {
        if (out.empty()) {
            out.reserve(text.size());
        }
        out.append(piece);
    });
}

Text ReplaceAll(const Text& text, const Text& search, const Text& replacement, bool ignoreCase) {
    Text result;
    if (!ReplaceEvery(text, search, replacement, ignoreCase, result)) {
        // When nothing was replaced, the caller gets a copy of its own input.
        return text;
    }
    return result;
}

std::vector<Text> Split(const Text& text, const Text& separator) {
    std::vector<Text> pieces;
    if (separator.empty()) {
        if (!text.empty()) {
            pieces.push_back(text);
        }
        return pieces;
    }
    size_t start = 0;
    size_t offset = 0;
    while (offset < text.size()) {
        if (MatchesAt(text, offset, separator, false)) {
            pieces.push_back(text.substr(start, offset - start));
            offset += separator.size();
            start = offset;
            continue;
        }
        offset += CharacterLength(text, offset);
    }
    // A separator at the very end leaves start equal to the size, so there is no empty last piece:
    // a;;b gives a, an empty piece and b, while a; gives only a.
    if (start < text.size()) {
        pieces.push_back(text.substr(start));
    }
    return pieces;
}

Text DecimalText(std::int64_t value) {
    return std::to_string(value);
}

std::int64_t DecimalValue(const Text& text) {
    size_t offset = text.find_first_not_of(" \t");
    if (offset == Text::npos) {
        return 0;
    }
    bool negative = false;
    if (text[offset] == '+' || text[offset] == '-') {
        negative = text[offset] == '-';
        ++offset;
    }
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    std::int64_t value = 0;
    for (; offset < text.size() && text[offset] >= '0' && text[offset] <= '9'; ++offset) {
        int digit = text[offset] - '0';
        // This tests whether value*10+digit would exceed kMax without computing it. For
        // 9223372036854775807 the last digit 7 finds value equal to (kMax-7)/10 and is taken,
        // while any further digit saturates. A negative number of magnitude 2^63 also lands here
        // and gives the minimum.
        if (value > (kMax - digit) / 10) {
            return negative ? std::numeric_limits<std::int64_t>::min() : kMax;
        }
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

const Text& QuoteMarker() {
    // Built once on first use; the reference returned stays valid for the rest of the program.
    static const Text marker = "#\xD2\xFD\xBA\xC5";  // "#引号" in GBK
    return marker;
}

Text ExpandQuoteMarker(const Text& text) {
    return ReplaceAll(text, QuoteMarker(), "\"");
}

}  // namespace moying
