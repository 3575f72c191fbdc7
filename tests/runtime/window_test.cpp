// A window whose form does not fit the screen's available area is shrunk and moved onto it.
#include "runtime/window.h"

#include <gtest/gtest.h>

namespace moying::test {
namespace {

TEST(FitToScreenTest, ShrinksAndMovesOnlyWhatDoesNotFit) {
    const QRect desktop(0, 0, 1920, 1040);
    const QRect laptop(0, 0, 910, 480);      // 1366 × 768 at 150 %, less a panel
    const QRect right(1920, 30, 1280, 994);  // a second screen, its panel at the top
    const struct {
        QRect frame;
        QRect available;
        QRect fitted;
    } cases[] = {
        {{50, 50, 759, 623}, desktop, {50, 50, 759, 623}},
        {{0, 0, 1920, 1040}, desktop, {0, 0, 1920, 1040}},
        {{50, 50, 912, 741}, laptop, {0, 0, 910, 480}},
        {{50, 50, 759, 623}, laptop, {50, 0, 759, 480}},
        {{50, 50, 759, 400}, laptop, {50, 50, 759, 400}},
        {{200, 50, 759, 400}, laptop, {151, 50, 759, 400}},
        {{-30, -10, 300, 200}, laptop, {0, 0, 300, 200}},
        {{50, 50, 912, 741}, right, {1920, 50, 912, 741}},
        {{3000, 900, 912, 741}, right, {2288, 283, 912, 741}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FitToScreen(c.frame, c.available), c.fitted)
            << c.frame.x() << ',' << c.frame.y() << ' ' << c.frame.width() << 'x'
            << c.frame.height() << " in " << c.available.width() << 'x' << c.available.height();
    }
}

}  // namespace
}  // namespace moying::test
