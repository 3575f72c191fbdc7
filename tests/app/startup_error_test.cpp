// A start that ends with an error shows it in a box when there is no terminal to read it on.
#include "app/startup_error.h"

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "runtime/gui_test_support.h"

namespace moying::test {
namespace {

TEST(StartupErrorTest, OnlyAnErrorWithoutATerminalGoesIntoABox) {
    const StartupExit error{2, {}, "moying: --source-site: \"ftp://x\" is wrong\n"};
    const StartupExit version{0, "moying 0.1.0\n", {}};
    EXPECT_TRUE(ShowsStartupErrorBox(error, /*stderrIsTerminal=*/false));
    EXPECT_FALSE(ShowsStartupErrorBox(error, /*stderrIsTerminal=*/true));
    EXPECT_FALSE(ShowsStartupErrorBox(version, /*stderrIsTerminal=*/false));
}

TEST(StartupErrorTest, TheBoxShowsTheErrorUntilItIsClosed) {
    const StartupExit exit{2, {}, "moying: --source-site: \"ftp://x\" is wrong\n"};
    QString text;
    QString title;
    QString button;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QTimer::singleShot(0, [&] {
        const std::vector<QMessageBox*> boxes = OpenMessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        text = boxes[0]->text();
        title = boxes[0]->windowTitle();
        icon = boxes[0]->icon();
        button = boxes[0]->button(QMessageBox::Ok)->text();
        boxes[0]->button(QMessageBox::Ok)->click();
    });
    // Should the box not be found, the test must still end.
    QTimer rescue;
    rescue.setSingleShot(true);
    QObject::connect(&rescue, &QTimer::timeout, [] {
        for (QMessageBox* box : OpenMessageBoxes()) {
            box->close();
        }
    });
    rescue.start(20'000);

    ShowStartupError(exit);
    EXPECT_EQ(text, QStringLiteral("moying: --source-site: \"ftp://x\" is wrong"));
    EXPECT_EQ(title, QStringLiteral("墨萤小说阅读器"));
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_EQ(button, QStringLiteral("确定"));
    EXPECT_TRUE(OpenMessageBoxes().empty());
}

}  // namespace
}  // namespace moying::test
