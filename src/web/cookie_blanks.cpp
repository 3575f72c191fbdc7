#include "web/cookie_blanks.h"

#include <string_view>

#include "text/text_primitives.h"

namespace moying {
namespace {

// The byte length of the blank that starts at offset, or 0 when none does.
size_t BlankLengthAt(std::string_view text, size_t offset) {
    if (text[offset] == ' ') {
        return 1;
    }
    if (MatchesAt(text, offset, "\xA1\xA1", false)) {  // the full-width space
        return 2;
    }
    return 0;
}

}  // namespace

Text RemoveBlanks(const Text& text) {
    Text result;
    result.reserve(text.size());
    for (size_t offset = 0; offset < text.size();) {
        const size_t length = CharacterLength(text, offset);
        if (BlankLengthAt(text, offset) == 0) {
            result.append(text, offset, length);
        }
        offset += length;
    }
    return result;
}

Text TrimBlanks(const Text& text) {
    // Walk whole characters from the start: read from the end, A1 A1 may be the trail byte
    // of one character and the lead byte of the next.
    size_t begin = 0;
    while (begin < text.size() && BlankLengthAt(text, begin) != 0) {
        begin += BlankLengthAt(text, begin);
    }
    size_t end = begin;
    for (size_t offset = begin; offset < text.size();) {
        const size_t length = CharacterLength(text, offset);
        if (BlankLengthAt(text, offset) == 0) {
            end = offset + length;
        }
        offset += length;
    }
    return text.substr(begin, end - begin);
}

}  // namespace moying
