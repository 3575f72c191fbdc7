/*
 * Search decodes the GBK subject to UTF-16 with GbkToU16 and passes it to FindRegexMatches.
 * UnitToByte then rewrites every returned unit offset as a byte offset of the subject, so every
 * later read slices the stored GBK bytes directly. Results live in a State that is never changed
 * once stored; Clone shares it and each Search builds a fresh one. Before any search, or after
 * Destroy, the accessors answer empty, zero or -2.
 */
#include "text/regex_object.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "text/code_page.h"
#include "text/regex_engine.h"
#include "text/regex_replacement.h"
#include "text/text_primitives.h"

namespace moying {

namespace {

// The position reported for a match or group that does not exist or took no part.
constexpr int kNoPosition = -2;

// Turns unit offsets into byte offsets of the text they were read from. Offsets asked one after
// another lie close together (the groups of one match, then the next match), so each answer
// starts from the last one.
class UnitToByte {
public:
    UnitToByte(const UnitSources& sources, std::size_t units, std::size_t bytes)
        : sources_(sources), units_(units), bytes_(bytes) {}

    // Walks from the previous answer, not from zero. Going forward adds the units crossed plus the
    // extra bytes sources_ reports for them; going back takes the same amount off. For example,
    // moving from unit 2 to unit 5 when ExtraBytes(2, 5) is 3 advances the byte offset by 3 + 3 =
    // 6.
    std::size_t ByteOf(std::size_t unit) {
        unit = std::min(unit, units_);
        if (unit >= unit_) {
            byte_ += (unit - unit_) + sources_.ExtraBytes(unit_, unit);
        } else {
            byte_ -= (unit_ - unit) + sources_.ExtraBytes(unit, unit_);
        }
        unit_ = unit;
        return std::min(byte_, bytes_);
    }

private:
    const UnitSources& sources_;
    std::size_t units_;
    std::size_t bytes_;
    std::size_t unit_ = 0;
    std::size_t byte_ = 0;
};

}  // namespace

// Filled only inside Search, then shared read-only through shared_ptr<const State>, which is what
// lets Clone share it. When ran is false, subject and matches stay empty.
struct RegexObject::State {
    Text pattern;
    Text subject;
    bool ran = false;
    // The byte offsets of every group of every match, laid out as RegexMatches lays out
    // its UTF-16 offsets.
    RegexMatches matches;

    int MatchCount() const { return static_cast<int>(matches.MatchCount()); }

    // The offsets of match matchIndex (from 1): start and end of the match, then of each
    // group; empty outside the matches.
    std::span<const std::size_t> Match(int matchIndex) const {
        // With groupCount 2 each match has 6 slots, so match 3 is the slice starting at offset 12.
        if (matchIndex < 1 || matchIndex > MatchCount()) {
            return {};
        }
        const std::size_t slots = matches.SlotsPerMatch();
        return std::span<const std::size_t>(matches.offsets)
            .subspan(static_cast<std::size_t>(matchIndex - 1) * slots, slots);
    }

    // The text of group (0 for the whole match) in a match's offsets; position is written
    // only when wanted.
    Text GroupText(std::span<const std::size_t> match, int group, int& position,
                   bool wantPosition) const {
        std::size_t begin = RegexMatches::kUnset;
        std::size_t end = RegexMatches::kUnset;
        // An empty span from Match fails this check, so an index outside the matches reads as a
        // group that took no part.
        if (group >= 0 && 2 * static_cast<std::size_t>(group) + 1 < match.size()) {
            begin = match[2 * static_cast<std::size_t>(group)];
            end = match[2 * static_cast<std::size_t>(group) + 1];
        }
        if (begin == RegexMatches::kUnset || end == RegexMatches::kUnset || begin > end) {
            if (wantPosition) {
                position = kNoPosition;
            }
            return {};
        }
        if (wantPosition) {
            position = static_cast<int>(begin);
        }
        return subject.substr(begin, end - begin);
    }
};

RegexObject::RegexObject() = default;
RegexObject::~RegexObject() = default;

void RegexObject::Destroy() {
    state_.reset();
}

std::unique_ptr<RegexObject> RegexObject::Clone() const {
    auto copy = std::make_unique<RegexObject>();
    copy->state_ = state_;
    return copy;
}

bool RegexObject::Search(const Text& pattern, const Text& subject, bool caseSensitive,
                         bool multiline, bool global, bool expandQuoteMarker) {
    auto state = std::make_shared<State>();
    state->pattern = UpToZero(expandQuoteMarker ? ExpandQuoteMarker(pattern) : pattern);
    const std::string_view subjectBytes = UpToZero(subject);
    UnitSources sources;
    const std::u16string subjectUnits = GbkToU16(subjectBytes, sources);
    std::optional<RegexMatches> found =
        FindRegexMatches(GbkToU16(state->pattern), subjectUnits,
                         // The program's text decodes to whole characters (U+FFFD for what is
                         // none): a surrogate only ever in a pair.
                         RegexOptions{.ignoreCase = !caseSensitive,
                                      .multiline = multiline,
                                      .global = global,
                                      .subjectWellFormed = true});
    if (found) {
        state->ran = true;
        state->subject = subjectBytes;
        state->matches = std::move(*found);
        // Within a match a group's start lies before the match's end, so the converter steps
        // backward as well as forward. kUnset offsets are left as they are.
        UnitToByte toByte(sources, subjectUnits.size(), subjectBytes.size());
        for (std::size_t& offset : state->matches.offsets) {
            if (offset != RegexMatches::kUnset) {
                offset = toByte.ByteOf(offset);
            }
        }
    }
    // Replaced even when the search failed, so the previous matches never outlive it; a clone
    // holding the old State keeps its own results.
    state_ = std::move(state);
    return state_->ran;
}

void RegexObject::Reserved() {}

Text RegexObject::GetPattern() const {
    return state_ ? state_->pattern : Text();
}

Text RegexObject::ReplaceMatches(const Text& replacement) const {
    if (!state_ || !state_->ran) {
        return {};
    }
    const std::string_view subject = state_->subject;
    const std::string_view replacementBytes = UpToZero(replacement);
    Text result;
    result.reserve(subject.size());
    std::size_t copied = 0;
    for (int i = 1; i <= state_->MatchCount(); ++i) {
        std::span<const std::size_t> match = state_->Match(i);
        // copied marks how far the subject has been written out; taking the larger value keeps any
        // part from being written twice. With subject "abcabc", matches of "a" at [0,1) and [3,4)
        // and replacement "x", the result is "xbcxbc".
        const std::size_t begin = std::max(match[0], copied);
        result.append(subject.substr(copied, begin - copied));
        AppendReplacement(replacementBytes, subject, match, result);
        copied = std::max(match[1], begin);
    }
    result.append(subject.substr(copied));
    return result;
}

int RegexObject::MatchCount() const {
    return state_ ? state_->MatchCount() : 0;
}

Text RegexObject::MatchText(int matchIndex, int& position, bool wantPosition) const {
    if (!state_) {
        if (wantPosition) {
            position = kNoPosition;
        }
        return {};
    }
    return state_->GroupText(state_->Match(matchIndex), 0, position, wantPosition);
}

Text RegexObject::MatchText(int matchIndex) const {
    int unused = 0;
    return MatchText(matchIndex, unused, false);
}

Text RegexObject::SubMatchText(int matchIndex, int groupIndex, int& position,
                               bool wantPosition) const {
    // Group 0 is refused here; the whole match is read through MatchText.
    if (!state_ || groupIndex < 1) {
        if (wantPosition) {
            position = kNoPosition;
        }
        return {};
    }
    return state_->GroupText(state_->Match(matchIndex), groupIndex, position, wantPosition);
}

Text RegexObject::SubMatchText(int matchIndex, int groupIndex) const {
    int unused = 0;
    return SubMatchText(matchIndex, groupIndex, unused, false);
}

int RegexObject::SubMatchCount() const {
    // Groups are reported only after a search that found at least one match.
    return MatchCount() > 0 ? state_->matches.groupCount : 0;
}

}  // namespace moying
