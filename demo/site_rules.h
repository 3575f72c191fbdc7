// How the demo site treats its visitors beyond serving pages: the slowness, limits and failures
// a test or benchmark sets to see, from outside, how a downloader behaves.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace moying::demo {

// At most requests served in any period (a sliding window).
struct RateLimit {
    int requests = 0;
    std::chrono::seconds period{0};
};

// Chapter numbers as inclusive ranges, single numbers as ranges of one.
using ChapterRanges = std::vector<std::pair<int, int>>;

enum class FailMode {
    kServerError,  // answer 500
    kReset,        // reset the connection without an answer
};

struct SiteRules {
    std::chrono::milliseconds delay{0};  // every reply held back this long
    int maxConnections = 0;              // connections served at once; 0: any number
    std::optional<RateLimit> rateLimit;  // none: no limit
    ChapterRanges failChapters;          // any book's chapter pages that always fail
    FailMode failMode = FailMode::kServerError;
};

// "N/S" with N and S whole numbers from 1: N requests in S seconds.
std::optional<RateLimit> ParseRateLimit(std::string_view text);

// A comma-separated list of chapter numbers (from 1) and ranges "A-B" with A <= B, such as
// "5,17,100-120".
std::optional<ChapterRanges> ParseChapterRanges(std::string_view text);

bool InRanges(const ChapterRanges& ranges, int n);

}  // namespace moying::demo
