#include "text/regex_object.h"

#include <algorithm>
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

constexpr int kNoPosition = -2;

// The number of GBK bytes behind one UTF-16 unit of GbkToU16's output: it turns each byte
// it cannot read into one U+FFFD, the byte 0x80 into the euro sign, ASCII into itself and
// every other character into two bytes.
std::size_t GbkBytesOfUnit(char16_t unit, unsigned char firstByte) {
    return (unit == u'\uFFFD' || firstByte < 0x81) ? 1 : 2;
}

// Turns the UTF-16 offsets of the matches into byte offsets of the GBK subject in one
// pass over the subject, however many matches there are.
void ToByteOffsets(std::string_view gbk, std::u16string_view units,
                   std::vector<std::size_t>& offsets) {
    std::vector<std::size_t> sorted;
    sorted.reserve(offsets.size());
    std::copy_if(offsets.begin(), offsets.end(), std::back_inserter(sorted),
                 [](std::size_t offset) { return offset != RegexMatches::kUnset; });
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());

    std::vector<std::size_t> bytes(sorted.size());
    std::size_t unit = 0;
    std::size_t byte = 0;
    for (std::size_t k = 0; k < sorted.size(); ++k) {
        for (; unit < sorted[k] && unit < units.size() && byte < gbk.size(); ++unit) {
            byte += GbkBytesOfUnit(units[unit], static_cast<unsigned char>(gbk[byte]));
        }
        bytes[k] = std::min(byte, gbk.size());
    }
    for (std::size_t& offset : offsets) {
        if (offset != RegexMatches::kUnset) {
            auto at = std::lower_bound(sorted.begin(), sorted.end(), offset);
            offset = bytes[static_cast<std::size_t>(at - sorted.begin())];
        }
    }
}

}  // namespace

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
    const std::u16string subjectUnits = GbkToU16(subjectBytes);
    std::optional<RegexMatches> found = FindRegexMatches(
        GbkToU16(state->pattern), subjectUnits,
        RegexOptions{.ignoreCase = !caseSensitive, .multiline = multiline, .global = global});
    if (found) {
        state->ran = true;
        state->subject = subjectBytes;
        state->matches = std::move(*found);
        ToByteOffsets(subjectBytes, subjectUnits, state->matches.offsets);
    }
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
    return MatchCount() > 0 ? state_->matches.groupCount : 0;
}

}  // namespace moying
