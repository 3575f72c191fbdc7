/*
 * Parses the command-line forms of a rate limit and a list of failing chapters, and tests a
 * chapter number against the parsed ranges. Both parsers accept only whole numbers from 1, and any
 * bad piece fails the whole text, so no partial result is ever returned.
 */
#include "demo/site_rules.h"

#include <algorithm>
#include <charconv>

namespace moying::demo {

namespace {

// A whole number from 1, digits only.
std::optional<int> PositiveNumber(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Signs and trailing characters are refused, as is zero: "0", "+3", "-2" and "12a" all give
    // nothing, and a number too large for int gives nothing through the range error.
    if (text.empty() || text[0] == '-' || text[0] == '+' || error != std::errc() ||
        end != text.data() + text.size() || value < 1) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::optional<RateLimit> ParseRateLimit(std::string_view text) {
    const size_t slash = text.find('/');
    if (slash == std::string_view::npos) {
        return std::nullopt;
    }
    const std::optional<int> requests = PositiveNumber(text.substr(0, slash));
    const std::optional<int> seconds = PositiveNumber(text.substr(slash + 1));
    if (!requests || !seconds) {
        return std::nullopt;
    }
    return RateLimit{*requests, std::chrono::seconds(*seconds)};
}

// Each comma-separated item is split at its first dash: "5,100-120" gives {5,5} and {100,120}.
// Empty text, an empty item such as the one after "5," and a second dash as in "1-2-3" all fail.
std::optional<ChapterRanges> ParseChapterRanges(std::string_view text) {
    ChapterRanges ranges;
    while (true) {
        const size_t comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        const size_t dash = item.find('-');
        const std::optional<int> first = PositiveNumber(item.substr(0, dash));
        const std::optional<int> last =
            dash == std::string_view::npos ? first : PositiveNumber(item.substr(dash + 1));
        // A reversed range such as "7-3" fails rather than being read as empty.
        if (!first || !last || *last < *first) {
            return std::nullopt;
        }
        ranges.emplace_back(*first, *last);
        if (comma == std::string_view::npos) {
            return ranges;
        }
        text.remove_prefix(comma + 1);
    }
}

// The ranges are scanned one by one, so overlapping or repeated ranges are allowed and change
// nothing.
bool InRanges(const ChapterRanges& ranges, int n) {
    return std::any_of(ranges.begin(), ranges.end(), [n](const std::pair<int, int>& range) {
        return range.first <= n && n <= range.second;
    });
}

}  // namespace moying::demo
