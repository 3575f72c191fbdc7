// The runtime's controls as the windows use them.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QHeaderView>
#include <QPushButton>
#include <QTest>

#include "gbk.h"
#include "runtime/edit_box.h"
#include "runtime/fonts.h"
#include "runtime/list_view.h"
#include "runtime/qt_text.h"
#include "runtime/window.h"

namespace moying {
namespace {

using test::Gbk;

TEST(QtText, CrossesBetweenGbkAndQtStrings) {
    EXPECT_EQ(ToQString(Gbk("墨萤 abc")), QStringLiteral("墨萤 abc"));
    EXPECT_EQ(ToText(QStringLiteral("墨萤 abc")), Gbk("墨萤 abc"));
    EXPECT_EQ(ToQString(Text("ab\0cd", 5)), QStringLiteral("ab"));
    EXPECT_TRUE(ToQString("").isEmpty());
}

TEST(CjkFont, IsTheInstalledChineseSansAtThePixelHeight) {
    const QFontInfo info(CjkFont(35, 700));
    EXPECT_TRUE(info.family().startsWith(QStringLiteral("Noto Sans CJK")))
        << info.family().toStdString();
    EXPECT_EQ(info.pixelSize(), 35);
    EXPECT_EQ(info.weight(), QFont::Bold);
    EXPECT_EQ(QFontInfo(CjkFont(19)).weight(), QFont::Normal);
}

TEST(ListView, AddressesCellsByRowAndColumn) {
    ListView list;
    list.SetColumns({{Gbk("序"), 35}, {Gbk("地址"), 0}, {Gbk("书名"), 180}});
    EXPECT_EQ(list.columnCount(), 3);
    EXPECT_EQ(list.headerItem()->text(2), QStringLiteral("书名"));
    EXPECT_EQ(list.columnWidth(0), 35);
    EXPECT_EQ(list.columnWidth(1), 0);
    EXPECT_TRUE(list.headerItem()->textAlignment(0) == 0 ||
                (list.header()->defaultAlignment() & Qt::AlignLeft));

    EXPECT_EQ(list.AppendRow(), 0);
    EXPECT_EQ(list.AppendRow(), 1);
    list.SetCellText(1, 1, "http://a/b/1.html");
    list.SetCellText(1, 2, Gbk("斗破"));
    list.SetCellText(5, 0, "ignored");
    list.SetCellText(0, 9, "ignored");
    EXPECT_EQ(list.CellText(1, 1), "http://a/b/1.html");
    EXPECT_EQ(list.CellText(1, 2), Gbk("斗破"));
    EXPECT_EQ(list.CellText(0, 2), "");
    EXPECT_EQ(list.CellText(5, 0), "");
    EXPECT_EQ(list.CellText(0, -1), "");
    EXPECT_EQ(list.RowCount(), 2);

    EXPECT_EQ(list.SelectedRow(), -1);
    list.topLevelItem(1)->setSelected(true);
    EXPECT_EQ(list.SelectedRow(), 1);
    list.DeleteAllRows();
    EXPECT_EQ(list.RowCount(), 0);
    EXPECT_EQ(list.SelectedRow(), -1);
}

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
