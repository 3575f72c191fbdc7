/*
 * Finds GBK text by whole characters and cuts text between two markers. FindIn turns a 1-based
 * start into a byte offset, lets CharacterSearch find a match aligned to character starts, and
 * turns the offset back into a 1-based int. FindText and TextBetween both pass views cut at the
 * first zero byte, and TextBetween searches for the right marker only from just past the left one.
 */
#include "text/find_text.h"

#include <cstdint>
#include <limits>
#include <string_view>

#include "text/character_search.h"
#include "text/text_primitives.h"

namespace moying {

namespace {

int FindIn(std::string_view view, std::string_view needle, int startPosition, bool ignoreCase) {
    // A start of 0 or below counts as position 1; a start of 5 becomes byte offset 4.
    const size_t start = startPosition < 1 ? 0 : static_cast<size_t>(startPosition) - 1;
    if (start >= view.size()) {
        return -1;
    }
    // This check comes after the range check, so an empty needle answers 1 only while text remains
    // from the start on.
    if (needle.empty()) {
        return 1;
    }
    const size_t found = CharacterSearch(view, needle, ignoreCase).Next(start);
    // A position must fit the int result; bytes beyond that are never reported.
    const size_t lastOffset = static_cast<size_t>(std::numeric_limits<int>::max()) - 1;
    if (found == CharacterSearch::npos || found > lastOffset) {
        return -1;
    }
    return static_cast<int>(found + 1);
}

}  // namespace

int FindText(const Text& text, const Text& needle, int startPosition, bool ignoreCase) {
    return FindIn(UpToZero(text), UpToZero(needle), startPosition, ignoreCase);
}

Text TextBetween(const Text& text, const Text& leftMarker, const Text& rightMarker,
                 int startPosition, bool ignoreCase) {
    const std::string_view view = UpToZero(text);
    const Text left = ExpandQuoteMarker(Text(UpToZero(leftMarker)));
    const Text right = ExpandQuoteMarker(Text(UpToZero(rightMarker)));
    const int found = FindIn(view, left, startPosition, ignoreCase);
    if (found == -1) {
        return {};
    }
    // The sum is taken in 64 bits because a position near the int limit plus the marker length
    // could overflow int. For "a<b>c" with markers "<" and ">": found is 2 and p is 3, so q is 4
    // and the result is "b".
    const std::int64_t after = std::int64_t{found} + static_cast<std::int64_t>(left.size());
    if (after > std::numeric_limits<int>::max()) {
        return {};
    }
    const int p = static_cast<int>(after);
    const int q = FindIn(view, right, p, ignoreCase);
    // An empty right marker is "found" at position 1, before p: nothing lies between.
    if (q == -1 || q <= p) {
        return {};
    }
    return Text(view.substr(static_cast<size_t>(p) - 1, static_cast<size_t>(q - p)));
}

}  // namespace moying
