// Both windows on a small laptop's screen (1366 × 768 at 150 %: 910 × 512 pixels to lay out
// in): shrunk to fit it, with their controls in sight. The offscreen platform takes its screen
// from a file when it starts, so this program has a runtime of its own.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <cstdlib>

#include "app/search_window.h"
#include "app/test_site.h"
#include "reader/reader_window.h"
#include "runtime/gui_runtime.h"
#include "runtime/gui_test_support.h"

namespace moying::test {
namespace {

TEST(SmallScreenTest, BothWindowsAreShrunkToFitAndKeepTheirControlsInSight) {
    setenv("QT_QPA_PLATFORM",
           "offscreen:configfile=" MOYING_FIXTURES_DIR "/screens/small_laptop.json", 1);
    char name[] = "moying";
    char* argv[] = {name, nullptr};
    GuiRuntime runtime(1, argv);
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_EQ(available, QRect(0, 0, 910, 512));

    TestSite site;
    SearchWindow search(site.Addresses());
    ReaderWindow* reader = search.Reader();
    // The form's outer size and its client size: the search window's width still fits.
    const struct {
        QWidget* window;
        QSize client;
    } cases[] = {
        {&search, QSize(753, 512 - 31)},
        {reader, QSize(910 - 6, 512 - 31)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window->metaObject()->className());
        EXPECT_EQ(c.window->size(), c.client);
        EXPECT_EQ(c.window->pos(), QPoint(c.window == reader ? 0 : 50, 0));
        // The reader's form itself lets its text box run a pixel past the right edge.
        const QRect inSight = c.window->rect().adjusted(0, 0, 1, 0);
        for (QWidget* control : c.window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!control->isWindow() && control->isVisibleTo(c.window)) {
                EXPECT_TRUE(inSight.contains(control->geometry()))
                    << control->objectName().toStdString();
            }
        }
    }
    search.show();
    reader->show();
    for (QWidget* window : {static_cast<QWidget*>(&search), static_cast<QWidget*>(reader)}) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        EXPECT_TRUE(available.contains(window->frameGeometry())) << window->frameGeometry().y();
    }
    search.close();
    EXPECT_TRUE(SettleWorkers());
}

}  // namespace
}  // namespace moying::test
