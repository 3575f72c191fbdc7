// The demo site's rules on their own: the flag values they are read from and the sliding
// window of the request limit.
#include "demo/site_rules.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "demo/rate_window.h"

namespace moying::demo_test {
namespace {

using demo::ChapterRanges;
using std::chrono::milliseconds;
using std::chrono::seconds;

TEST(SiteRules, ReadsChapterLists) {
    EXPECT_EQ(demo::ParseChapterRanges("5,17,100-120"),
              (ChapterRanges{{5, 5}, {17, 17}, {100, 120}}));
    EXPECT_EQ(demo::ParseChapterRanges("1"), (ChapterRanges{{1, 1}}));
    EXPECT_EQ(demo::ParseChapterRanges("3-3,1-2"), (ChapterRanges{{3, 3}, {1, 2}}));
    for (const char* bad : {"", "0", "-5", "5-", "7-3", "1-2-3", "a", "5,,6", "5,", ",5", " 5",
                            "+5", "5 ", "1-x", "99999999999"}) {
        EXPECT_EQ(demo::ParseChapterRanges(bad), std::nullopt) << bad;
    }
    const ChapterRanges ranges{{5, 5}, {100, 120}};
    EXPECT_TRUE(demo::InRanges(ranges, 5));
    EXPECT_TRUE(demo::InRanges(ranges, 100));
    EXPECT_TRUE(demo::InRanges(ranges, 120));
    EXPECT_FALSE(demo::InRanges(ranges, 4));
    EXPECT_FALSE(demo::InRanges(ranges, 6));
    EXPECT_FALSE(demo::InRanges(ranges, 121));
}

TEST(SiteRules, ReadsRateLimits) {
    const std::optional<demo::RateLimit> limit = demo::ParseRateLimit("10/3");
    ASSERT_TRUE(limit);
    EXPECT_EQ(limit->requests, 10);
    EXPECT_EQ(limit->period, seconds(3));
    for (const char* bad : {"", "10", "10/", "/3", "0/3", "10/0", "-1/3", "10/-3", "10/3/1", "a/3",
                            "10/3s", "10 /3"}) {
        EXPECT_EQ(demo::ParseRateLimit(bad), std::nullopt) << bad;
    }
}

TEST(RateWindow, ServesSoManyInAnyPeriodAndTellsWhenTheNextIs) {
    demo::RateWindow window({3, seconds(10)});
    const demo::RateWindow::Clock::time_point start;
    auto at = [&](milliseconds after) { return window.Admit(start + after); };
    EXPECT_EQ(at(milliseconds(0)), std::nullopt);
    EXPECT_EQ(at(milliseconds(1000)), std::nullopt);
    EXPECT_EQ(at(milliseconds(2000)), std::nullopt);
    // The first of the three leaves the window at 10 s.
    EXPECT_EQ(at(milliseconds(3000)), seconds(7));
    EXPECT_EQ(at(milliseconds(9500)), seconds(1));
    EXPECT_EQ(at(milliseconds(9999)), seconds(1));
    // Refused requests do not count: at 10 s one is served again, then the window is full
    // until the second leaves at 11 s.
    EXPECT_EQ(at(milliseconds(10000)), std::nullopt);
    EXPECT_EQ(at(milliseconds(10001)), seconds(1));
    EXPECT_EQ(at(milliseconds(11000)), std::nullopt);
    EXPECT_EQ(at(milliseconds(11000)), seconds(1));
    // Long after, a whole window's worth again.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(at(milliseconds(60000)), std::nullopt) << i;
    }
    EXPECT_EQ(at(milliseconds(60000)), seconds(10));
}

}  // namespace
}  // namespace moying::demo_test
