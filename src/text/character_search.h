// Finding a needle in GBK text as fast as the C library finds a byte, with the same answer as
// stepping through the text one character at a time.
#pragma once

#include <cstddef>
#include <string_view>

namespace moying {

class CharacterSearch {
public:
    static constexpr std::size_t npos = std::string_view::npos;

    // needle must not be empty. With ignoreCase, ASCII letters match either case; both bytes
    // of a two-byte character compare exactly (as MatchesAt).
    CharacterSearch(std::string_view needle, bool ignoreCase);

    // The offset of the first occurrence in text at or after from that a walk from from,
    // character by character, would stand on; npos when there is none. from itself must be
    // where a character begins (or the walk's start).
    std::size_t Next(std::string_view text, std::size_t from) const;

private:
    std::string_view needle_;
    bool ignoreCase_;
    // The needle byte looked for with memchr, at this offset in the needle; a letter under
    // ignoreCase is looked for in both cases.
    std::size_t anchorOffset_ = 0;
    unsigned char anchor_ = 0;
    unsigned char anchorOtherCase_ = 0;
};

}  // namespace moying
