// Finding a needle in GBK text many bytes at a time, with the same answer as stepping through
// the text one character at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace moying {

class CharacterSearch {
public:
    static constexpr std::size_t npos = std::string_view::npos;

    // A search for needle in text, both of which must outlive it; needle must not be empty.
    // With ignoreCase, ASCII letters match either case; both bytes of a two-byte character
    // compare exactly (as MatchesAt).
    CharacterSearch(std::string_view text, std::string_view needle, bool ignoreCase);

    // The offset of the first occurrence at or after from that a walk from from, character by
    // character, would stand on; npos when there is none. from itself must be where a
    // character begins (or the walk's start). Calls with growing from reuse what earlier ones
    // found, so that finding every occurrence takes one pass over the text.
    std::size_t Next(std::size_t from);

    // One byte of the needle that a place must show to be worth comparing in full; caseBit
    // is 0x20 for a letter that matches either case.
    struct Probe {
        std::size_t offset = 0;
        unsigned char byte = 0;
        unsigned char caseBit = 0;
    };

private:
    // The first place at or after from where both probes match, npos when none; the answer
    // is kept for the next call.
    std::size_t Candidate(std::size_t from);
    // Chooses the probes, on the first search of a text long enough to need them.
    void ChooseProbes();
    std::size_t Scan(std::size_t from) const;
    bool ProbesMatch(std::size_t at) const;
    // The needle stands at at in full.
    bool Matches(std::size_t at) const;

    std::string_view text_;
    std::string_view needle_;
    bool ignoreCase_;
    bool asciiNeedle_;
    // An ASCII needle of up to kWordNeedle bytes is compared eight bytes at a time: the bytes
    // it must show (letters in lower case under ignoreCase) and the case bits let through.
    static constexpr std::size_t kWordNeedle = 64;
    bool wordNeedle_ = false;
    std::array<char, kWordNeedle> asciiWant_;
    std::array<char, kWordNeedle> asciiFold_;
    // A needle of at most eight bytes as one word, with the bytes of the word that count;
    // wordBytes_ is zero for other needles.
    std::uint64_t wordWant_ = 0;
    std::uint64_t wordFold_ = 0;
    std::uint64_t wordBytes_ = 0;
    // The needle's two rarest bytes (the same one twice for a needle of one byte).
    bool probesChosen_ = false;
    Probe rare_;
    Probe second_;
    // The last place the needle fits at; npos when it fits nowhere.
    std::size_t lastStart_;
    std::size_t scannedFrom_ = npos;
    std::size_t found_ = npos;
};

// Every occurrence of search in text replaced, left to right, as one stretch after another:
// emit(piece) receives the pieces of the result in order, stretches of text (views into it)
// and the replacement between them. Answers false, emitting nothing, when search is empty or
// absent.
template <typename Emit>
bool ReplaceOccurrences(std::string_view text, std::string_view search,
                        std::string_view replacement, bool ignoreCase, Emit&& emit) {
    if (search.empty()) {
        return false;
    }
    CharacterSearch finder(text, search, ignoreCase);
    std::size_t found = finder.Next(0);
    if (found == CharacterSearch::npos) {
        return false;
    }
    std::size_t kept = 0;
    while (found != CharacterSearch::npos) {
        emit(text.substr(kept, found - kept));
        emit(replacement);
        kept = found + search.size();
        found = finder.Next(kept);
    }
    emit(text.substr(kept));
    return true;
}

}  // namespace moying
