// Both windows at 150 % and 200 % on a 1920 × 1080 screen: they fit it, and what they draw is
// drawn at the screen's own resolution, not drawn small and blown up. Qt reads the scale when
// its runtime starts: each scale runs in a process of its own (ctest runs every test so).
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <cmath>
#include <cstdlib>
#include <string>

#include "app/search_window.h"
#include "app/test_site.h"
#include "reader/reader_window.h"
#include "runtime/gui_runtime.h"
#include "runtime/gui_test_support.h"

namespace moying::test {
namespace {

class HighDpiTest : public ::testing::TestWithParam<double> {};

TEST_P(HighDpiTest, BothWindowsFitTheScreenAndDrawAtItsResolution) {
    const double scale = GetParam();
    setenv("QT_QPA_PLATFORM", "offscreen:configfile=" MOYING_FIXTURES_DIR "/screens/desktop.json",
           1);
    setenv("QT_SCALE_FACTOR", std::to_string(scale).c_str(), 1);
    char name[] = "moying";
    char* argv[] = {name, nullptr};
    GuiRuntime runtime(1, argv);
    unsetenv("QT_SCALE_FACTOR");
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_DOUBLE_EQ(screen->devicePixelRatio(), scale);
    const QRect available = screen->availableGeometry();
    EXPECT_EQ(available.size(), QSize(static_cast<int>(std::lround(1920 / scale)),
                                      static_cast<int>(std::lround(1080 / scale))));

    TestSite site;
    SearchWindow search(site.Addresses());
    ReaderWindow* reader = search.Reader();
    search.show();
    reader->show();
    reader->ShowChapter(Text("1"),
                        QStringLiteral("\u3000\u3000夜色渐深，灯下的书页一行一行翻过去。\n"));
    for (QWidget* window : {static_cast<QWidget*>(&search), static_cast<QWidget*>(reader)}) {
        SCOPED_TRACE(window->metaObject()->className());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        EXPECT_TRUE(available.contains(window->frameGeometry()));
        EXPECT_DOUBLE_EQ(window->devicePixelRatio(), scale);
    }
    // The text is drawn into a picture of the screen's pixels, as many as the scale makes.
    auto* text = reader->findChild<QPlainTextEdit*>(QStringLiteral("编辑框1"));
    const QPixmap drawn = text->viewport()->grab();
    EXPECT_DOUBLE_EQ(drawn.devicePixelRatio(), scale);
    EXPECT_EQ(drawn.width(), static_cast<int>(std::lround(text->viewport()->width() * scale)));
    // The type keeps its size in points; its pixels grow with the scale.
    EXPECT_EQ(reader->TypeSize(), 14);
    search.close();
    EXPECT_TRUE(SettleWorkers());
}

INSTANTIATE_TEST_SUITE_P(Scales, HighDpiTest, ::testing::Values(1.5, 2.0));

}  // namespace
}  // namespace moying::test
