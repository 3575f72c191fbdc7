#include "text/replace_many.h"

#include <cstring>
#include <string_view>

#include "text/character_search.h"
#include "text/text_primitives.h"

namespace moying {
namespace {

// ReplaceEvery inside text itself, for a replacement no longer than what it replaces: the
// writing stays behind the reading, which only ever looks at what lies ahead.
bool ReplaceEveryInPlace(Text& text, std::string_view search, std::string_view replacement,
                         bool ignoreCase) {
    char* bytes = text.data();
    std::size_t written = 0;
    const bool replaced =
        ReplaceOccurrences(text, search, replacement, ignoreCase, [&](std::string_view piece) {
            if (piece.data() != bytes + written) {
                std::memmove(bytes + written, piece.data(), piece.size());
            }
            written += piece.size();
        });
    if (replaced) {
        text.resize(written);
    }
    return replaced;
}

}  // namespace

Text ReplaceMany(const Text& text, std::span<const Replacement> pairs) {
    // The first pair that changes the text writes a copy; the later ones change that copy in
    // place where they can, or write into a second buffer. The text is copied as it is only
    // when no pair changes it.
    std::string_view current = UpToZero(text);
    Text result;
    Text spare;
    bool copied = false;
    for (const Replacement& pair : pairs) {
        const std::string_view search = UpToZero(pair.search);
        const std::string_view replacement = UpToZero(pair.replacement);
        if (copied && replacement.size() <= search.size()) {
            ReplaceEveryInPlace(result, search, replacement, true);
            current = result;
        } else if (ReplaceEvery(current, search, replacement, true, spare)) {
            result.swap(spare);
            current = result;
            copied = true;
        }
    }
    // Returned by name, so that the result is moved out rather than copied.
    if (copied) {
        return result;
    }
    return Text(current);
}

}  // namespace moying
