// Runs one pattern over one UTF-16 subject with PCRE2 and collects the matches.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace moying {

struct RegexOptions {
    bool ignoreCase = true;
    bool multiline = true;
    bool global = true;
    // The caller vouches that the subject holds no lone surrogate, so PCRE2 need not check
    // it (a check that reads the whole subject once more).
    bool subjectWellFormed = false;
};

// The start and end offsets (in UTF-16 units) of every group of every match, group 0
// being the whole match: 2 * (groupCount + 1) values per match, in match order.
struct RegexMatches {
    static constexpr std::size_t kUnset = SIZE_MAX;  // a group that took no part

    int groupCount = 0;
    std::vector<std::size_t> offsets;

    std::size_t SlotsPerMatch() const { return 2 * (static_cast<std::size_t>(groupCount) + 1); }
    std::size_t MatchCount() const { return offsets.size() / SlotsPerMatch(); }
};

// Patterns follow JavaScript's dialect: "." stops at a line feed (and only there), ^ and $
// work at line feeds with multiline, \d \s \w are ASCII only. With global, all
// non-overlapping matches from left to right; after an empty match the next attempt starts
// one character further on. Answers nullopt when the pattern does not compile or a match
// attempt fails (a limit was hit).
std::optional<RegexMatches> FindRegexMatches(std::u16string_view pattern,
                                             std::u16string_view subject,
                                             const RegexOptions& options);

}  // namespace moying
