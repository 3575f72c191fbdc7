#include "text/character_search.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "text/text.h"
#include "text/text_primitives.h"

namespace moying {
namespace {

bool IsAsciiLetter(unsigned char byte) {
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
}

unsigned char OtherCase(unsigned char byte) {
    return static_cast<unsigned char>(byte ^ 0x20);
}

// True when a walk from walkStart, one character at a time, stands on offset. Every byte
// below 0x80 ends a character (as a character of its own or as a trail byte), so the walk
// stands just after the last such byte before offset; from there the bytes up to offset are
// all lead bytes and pair off.
bool WalkStandsOn(const unsigned char* bytes, std::size_t walkStart, std::size_t offset) {
    std::size_t run = offset;
    constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
    while (run - walkStart >= 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes + run - 8, sizeof word);
        if ((word & kHighBits) != kHighBits) {
            break;
        }
        run -= 8;
    }
    while (run > walkStart && IsLeadByte(bytes[run - 1])) {
        --run;
    }
    return (offset - run) % 2 == 0;
}

// The occurrences of one byte in text up to offset last, found with memchr on demand.
class AnchorStream {
public:
    AnchorStream(std::string_view text, unsigned char byte, std::size_t last)
        : text_(text), byte_(byte), last_(last) {}

    // The first occurrence at or after from (npos when none).
    std::size_t At(std::size_t from) {
        if (found_ != CharacterSearch::npos && found_ >= from && searchedFrom_ <= from) {
            return found_;
        }
        if (exhausted_ || from > last_) {
            return CharacterSearch::npos;
        }
        searchedFrom_ = from;
        const void* hit = std::memchr(text_.data() + from, byte_, last_ - from + 1);
        if (hit == nullptr) {
            exhausted_ = true;
            found_ = CharacterSearch::npos;
        } else {
            found_ = static_cast<std::size_t>(static_cast<const char*>(hit) - text_.data());
        }
        return found_;
    }

private:
    std::string_view text_;
    unsigned char byte_;
    std::size_t last_;
    std::size_t searchedFrom_ = 0;
    std::size_t found_ = CharacterSearch::npos;
    bool exhausted_ = false;
};

}  // namespace

CharacterSearch::CharacterSearch(std::string_view needle, bool ignoreCase)
    : needle_(needle), ignoreCase_(ignoreCase) {
    // Under ignoreCase a byte that is no letter needs one memchr instead of two.
    for (std::size_t i = 0; i < needle.size(); ++i) {
        if (!ignoreCase || !IsAsciiLetter(static_cast<unsigned char>(needle[i]))) {
            anchorOffset_ = i;
            break;
        }
    }
    anchor_ = static_cast<unsigned char>(needle[anchorOffset_]);
    anchorOtherCase_ =
        ignoreCase && IsAsciiLetter(anchor_) && !IsLeadByte(anchor_) ? OtherCase(anchor_) : anchor_;
    // A letter that is the trail byte of a needle character compares exactly.
    if (anchorOffset_ > 0 && IsLeadByte(static_cast<unsigned char>(needle[anchorOffset_ - 1]))) {
        anchorOtherCase_ = anchor_;
    }
}

std::size_t CharacterSearch::Next(std::string_view text, std::size_t from) const {
    if (from > text.size() || text.size() - from < needle_.size()) {
        return npos;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    // The last offset the anchor can stand on with the whole needle inside the text.
    const std::size_t lastAnchor = text.size() - needle_.size() + anchorOffset_;
    // The next place of each case of the anchor at or after where the search stands; each is
    // looked for again only once passed, so two cases cost two passes at most.
    AnchorStream one(text, anchor_, lastAnchor);
    AnchorStream other(text, anchorOtherCase_, lastAnchor);
    const bool twoCases = anchorOtherCase_ != anchor_;
    // A place the walk is known to stand on, at or before every candidate still to come.
    std::size_t walk = from;
    std::size_t anchorFrom = from + anchorOffset_;
    while (anchorFrom <= lastAnchor) {
        std::size_t anchor = one.At(anchorFrom);
        if (twoCases) {
            anchor = std::min(anchor, other.At(anchorFrom));
        }
        if (anchor == npos) {
            return npos;
        }
        const std::size_t candidate = anchor - anchorOffset_;
        if (WalkStandsOn(bytes, walk, candidate)) {
            if (MatchesAt(text, candidate, needle_, ignoreCase_)) {
                return candidate;
            }
            walk = candidate;
        } else {
            // The character before the candidate is two bytes long and ends on it.
            walk = candidate + 1;
        }
        anchorFrom = anchor + 1;
    }
    return npos;
}

}  // namespace moying
