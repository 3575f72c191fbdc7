// The runtime's controls as the windows use them.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QPushButton>
#include <QTest>

#include "gbk.h"
#include "runtime/edit_box.h"
#include "runtime/fonts.h"
#include "runtime/qt_text.h"
#include "runtime/window.h"

namespace moying {
namespace {

using test::Gbk;

// ToQString reads GBK text into a QString and ToText turns it back; the five-byte Text "ab\0cd"
// converts only up to its NUL, so only "ab" comes through.
TEST(QtText, CrossesBetweenGbkAndQtStrings) {
    EXPECT_EQ(ToQString(Gbk("墨萤 abc")), QStringLiteral("墨萤 abc"));
    EXPECT_EQ(ToText(QStringLiteral("墨萤 abc")), Gbk("墨萤 abc"));
    EXPECT_EQ(ToQString(Text("ab\0cd", 5)), QStringLiteral("ab"));
    EXPECT_TRUE(ToQString("").isEmpty());
}

// CjkFont takes a pixel height and a weight: 700 reads back as QFont::Bold, and with the weight
// left out the font is QFont::Normal.
TEST(CjkFont, IsTheInstalledChineseSansAtThePixelHeight) {
    const QFontInfo info(CjkFont(35, 700));
    EXPECT_TRUE(info.family().startsWith(QStringLiteral("Noto Sans CJK")))
        << info.family().toStdString();
    EXPECT_EQ(info.pixelSize(), 35);
    EXPECT_EQ(info.weight(), QFont::Bold);
    EXPECT_EQ(QFontInfo(CjkFont(19)).weight(), QFont::Normal);
}

// Return and keypad Enter typed into a focused EditBox click the window's default button: no
// clicks before one is set, two after, and none once it is disabled.
TEST(Window, EnterClicksTheDefaultButtonOnlyWhenOneIsSet) {
    Window window;
    auto* edit = new EditBox(&window);
    auto* button = new QPushButton(QStringLiteral("go"), &window);
    button->move(0, 40);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, button, [&] { ++clicks; });
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    edit->setFocus();

    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(clicks, 0);
    button->setDefault(true);
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(clicks, 2);
    button->setEnabled(false);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(clicks, 2);
}

}  // namespace
}  // namespace moying
