// The plain definition of a search in GBK text, kept beside the fast one to check it: walk
// the text one character at a time and compare at each step.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "text/text_primitives.h"

namespace moying::test {

inline std::size_t WalkingSearch(std::string_view text, std::string_view needle, std::size_t from,
                                 bool ignoreCase) {
    for (std::size_t offset = from; offset < text.size(); offset += CharacterLength(text, offset)) {
        if (text.size() - offset < needle.size()) {
            break;
        }
        if (MatchesAt(text, offset, needle, ignoreCase)) {
            return offset;
        }
    }
    return std::string_view::npos;
}

inline std::string WalkingReplace(std::string_view text, std::string_view needle,
                                  std::string_view replacement, bool ignoreCase) {
    std::string result;
    std::size_t offset = 0;
    while (offset < text.size()) {
        if (!needle.empty() && MatchesAt(text, offset, needle, ignoreCase)) {
            result += replacement;
            offset += needle.size();
            continue;
        }
        const std::size_t length = CharacterLength(text, offset);
        result += text.substr(offset, length);
        offset += length;
    }
    return result;
}

}  // namespace moying::test
