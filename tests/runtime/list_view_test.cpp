// The report list: cells by row and column, bulk filling, sorting, the header and the signals.
#include "runtime/list_view.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QIcon>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <vector>

#include "gbk.h"
#include "runtime/qt_text.h"
#include "runtime/window.h"

namespace moying {
namespace {

using test::Gbk;

// The texts of column in row order, joined by commas.
QString ColumnTexts(const ListView& list, int column) {
    QStringList texts;
    for (int row = 0; row < list.RowCount(); ++row) {
        // fromStdString reads the cell as UTF-8, which suits the ASCII cells these tests compare.
        texts.append(QString::fromStdString(list.CellText(row, column)));
    }
    return texts.join(u',');
}

// Column 0 holds the row's index as a number and column 1 the text "row i", so a row's place can
// be read off its cells.
std::vector<ListRow> NumberedRows(int count) {
    std::vector<ListRow> rows;
    for (int i = 0; i < count; ++i) {
        rows.push_back({QString::number(i), QStringLiteral("row %1").arg(i)});
    }
    return rows;
}

TEST(ListView, AddressesCellsByRowAndColumn) {
    ListView list;
    // A width of 0 stays 0 and is not replaced by a default, so the middle column exists but takes
    // no room.
    list.SetColumns({{Gbk("序"), 35}, {Gbk("地址"), 0}, {Gbk("书名"), 180}});
    EXPECT_EQ(list.ColumnCount(), 3);
    EXPECT_EQ(list.header()->count(), 3);
    EXPECT_EQ(list.ColumnTitle(2), Gbk("书名"));
    // A title past the last column comes back as empty text rather than failing.
    EXPECT_EQ(list.ColumnTitle(3), "");
    EXPECT_EQ(list.columnWidth(0), 35);
    EXPECT_EQ(list.columnWidth(1), 0);
    EXPECT_TRUE(list.header()->defaultAlignment() & Qt::AlignLeft);
    EXPECT_FALSE(list.rootIsDecorated());
    EXPECT_TRUE(list.uniformRowHeights());
    EXPECT_EQ(list.selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(list.editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_FALSE(list.header()->stretchLastSection());
    EXPECT_FALSE(list.isSortingEnabled());

    // AppendRow returns the index of the row it adds, counting from 0.
    EXPECT_EQ(list.AppendRow(), 0);
    EXPECT_EQ(list.AppendRow(), 1);
    list.SetCellText(1, 1, "http://a/b/1.html");
    list.SetCellText(1, 2, Gbk("斗破"));
    // Writes outside the rows or columns are dropped: row 5 and column 9 do not exist, so no cell
    // changes and RowCount stays 2.
    list.SetCellText(5, 0, "ignored");
    list.SetCellText(0, 9, "ignored");
    EXPECT_EQ(list.CellText(1, 1), "http://a/b/1.html");
    EXPECT_EQ(list.CellText(1, 2), Gbk("斗破"));
    EXPECT_EQ(list.CellText(0, 2), "");
    EXPECT_EQ(list.CellText(5, 0), "");
    // Reads outside the table, a negative column included, give empty text.
    EXPECT_EQ(list.CellText(0, -1), "");
    EXPECT_EQ(list.RowCount(), 2);

    EXPECT_EQ(list.SelectedRow(), -1);
    list.SelectRow(1);
    EXPECT_EQ(list.SelectedRow(), 1);
    EXPECT_EQ(list.currentIndex().row(), 1);
    // Selecting a row past the end clears the selection instead of keeping row 1.
    list.SelectRow(2);
    EXPECT_EQ(list.SelectedRow(), -1);
    list.SelectRow(0);
    list.DeleteAllRows();
    EXPECT_EQ(list.RowCount(), 0);
    EXPECT_EQ(list.SelectedRow(), -1);
}

TEST(ListView, AppendsRowsInBulk) {
    ListView list;
    list.SetColumns({{"a", 10}, {"b", 10}, {"c", 10}});
    list.AppendRow();
    // The spy is attached after the single AppendRow, so only the bulk insert below is counted.
    QSignalSpy inserted(list.model(), &QAbstractItemModel::rowsInserted);
    const std::vector<Text> cells = {Gbk("甲"), "2"};
    // Rows shorter than the three columns are padded with empty cells, and an empty ListRow still
    // adds a row.
    list.AppendRows({ToListRow(cells), ListRow{QStringLiteral("x")}, ListRow{}});
    // An empty batch inserts nothing and emits no rowsInserted, so the count stays 1.
    list.AppendRows({});
    ASSERT_EQ(inserted.count(), 1);
    // rowsInserted carries the parent, the first row and the last row: three rows after the
    // existing one give first 1 and last 3.
    EXPECT_EQ(inserted[0][1].toInt(), 1);
    EXPECT_EQ(inserted[0][2].toInt(), 3);
    EXPECT_EQ(list.RowCount(), 4);
    EXPECT_EQ(list.CellText(1, 0), Gbk("甲"));
    EXPECT_EQ(list.CellText(1, 1), "2");
    EXPECT_EQ(list.CellText(1, 2), "");
    EXPECT_EQ(list.CellText(2, 0), "x");
    EXPECT_EQ(list.CellText(3, 1), "");
    list.SetCellText(3, 2, "z");
    EXPECT_EQ(list.CellText(3, 2), "z");
    EXPECT_EQ(list.CellText(3, 1), "");
}

TEST(ListView, ShowsTheStartOfALongCellAndMarksControlCharactersButKeepsTheText) {
    ListView list;
    list.SetColumns({{"a", 100}});
    // 303 characters: a control character, an ideograph, a tab, then 300 x.
    const QString name = QStringLiteral("\x01长\t") + QString(300, u'x');
    list.AppendRows({ListRow{name}, ListRow{QString(256, u'y')}});
    // CellText gives back the full text, unchanged.
    EXPECT_EQ(ToQString(list.CellText(0, 0)), name);
    const QString shown = list.model()->index(0, 0).data().toString();
    // The shown text marks the control character as U+FFFD and turns the tab into a space, keeps
    // the first 256 characters (3 + 253), then adds an ellipsis; the second row is exactly 256
    // characters long and is shown whole.
    EXPECT_EQ(shown, QStringLiteral("\uFFFD长 ") + QString(253, u'x') + QChar(0x2026));
    EXPECT_EQ(list.model()->index(1, 0).data().toString(), QString(256, u'y'));
}

TEST(ListView, AListEmptiedStartsAtItsTop) {
    ListView list;
    list.SetColumns({{"n", 60}, {"text", 100}});
    list.resize(200, 150);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    list.AppendRows(NumberedRows(2000));
    list.scrollToBottom();
    // After scrolling to the bottom of 2000 rows, the top row in sight lies beyond row 1900.
    ASSERT_GT(list.indexAt(QPoint(1, 1)).row(), 1900);

    list.DeleteAllRows();
    list.AppendRows(NumberedRows(2000));
    // After emptying and refilling, the view is back at row 0 instead of keeping the old scroll
    // offset.
    EXPECT_EQ(list.indexAt(QPoint(1, 1)).row(), 0);
    EXPECT_EQ(list.verticalScrollBar()->value(), 0);

    // Selecting a row out of sight leaves the view where it is.
    list.SelectRow(1500);
    // SelectRow does not scroll, so row 0 stays at the top.
    EXPECT_EQ(list.SelectedRow(), 1500);
    EXPECT_EQ(list.currentIndex().row(), 1500);
    EXPECT_EQ(list.indexAt(QPoint(1, 1)).row(), 0);
}

TEST(ListView, SortsByColumnValueWithTheSelection) {
    ListView list;
    list.SetColumns({{"n", 30}, {"id", 30}});
    using namespace Qt::Literals::StringLiterals;
    list.AppendRows({{u"10"_s, u"a"_s},
                     {u"2"_s, u"b"_s},
                     {u"x"_s, u"c"_s},
                     {u"-1"_s, u"d"_s},
                     {u"2"_s, u"e"_s},
                     {u""_s, u"f"_s}});
    list.SelectRow(1);  // "b"

    // Ascending by value, "x" and the empty cell fall between -1 and 2, where 0 would sort. Equal
    // values keep their earlier order: x before the empty cell, b before e.
    list.SortByColumnValue(0, true);
    EXPECT_EQ(ColumnTexts(list, 1), QStringLiteral("d,c,f,b,e,a"));
    EXPECT_EQ(ColumnTexts(list, 0), QStringLiteral("-1,x,,2,2,10"));
    // The selection follows the row holding "b", which moves from row 1 to row 3.
    EXPECT_EQ(list.SelectedRow(), 3);
    EXPECT_EQ(list.currentIndex().row(), 3);

    list.SortByColumnValue(0, false);
    // Descending also keeps equal values in their earlier order (b before e, c before f), so "b"
    // ends up at row 1.
    EXPECT_EQ(ColumnTexts(list, 1), QStringLiteral("a,b,e,c,f,d"));
    EXPECT_EQ(list.SelectedRow(), 1);
    EXPECT_EQ(list.currentIndex().row(), 1);
}

TEST(ListView, SignalsHeaderClicksDoubleClicksAndEnter) {
    Window window;
    window.resize(300, 200);
    auto* list = new ListView(&window);
    list->setGeometry(0, 0, 300, 160);
    list->SetColumns({{"a", 50}, {"b", 50}, {"c", 80}});
    list->AppendRows(NumberedRows(3));
    auto* button = new QPushButton(QStringLiteral("go"), &window);
    button->move(0, 165);
    button->setDefault(true);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, button, [&] { ++clicks; });
    QSignalSpy focus(list, &ListView::gotFocus);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    list->setFocus();
    ASSERT_TRUE(list->hasFocus());
    // Focusing the list emits gotFocus exactly once.
    EXPECT_EQ(focus.count(), 1);

    QSignalSpy headerClicks(list, &ListView::headerClicked);
    QHeaderView* header = list->header();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(2) + 10, header->height() / 2));
    ASSERT_EQ(headerClicks.count(), 1);
    // A click on the third header emits headerClicked with column 2 but does not sort; column 0
    // stays 0,1,2.
    EXPECT_EQ(headerClicks[0][0].toInt(), 2);
    EXPECT_EQ(ColumnTexts(*list, 0), QStringLiteral("0,1,2"));

    QSignalSpy doubleClicks(list, &ListView::listDoubleClicked);
    const QRect second = list->visualRect(list->model()->index(1, 0));
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, second.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {},
                       QPoint(5, list->viewport()->height() - 5));  // below the rows
    QTest::mouseDClick(list->viewport(), Qt::RightButton, {}, second.center());
    // Of the three double-clicks (on a row, below the rows, and with the right button) exactly two
    // emit listDoubleClicked.
    EXPECT_EQ(doubleClicks.count(), 2);

    QSignalSpy enters(list, &ListView::enterPressed);
    list->SelectRow(0);
    QTest::keyClick(list, Qt::Key_Down);  // Qt's own keys still work
    // Arrow keys keep Qt's own handling: Down moves the selection from row 0 to row 1.
    EXPECT_EQ(list->SelectedRow(), 1);
    QTest::keyClick(list, Qt::Key_Return);
    QTest::keyClick(list, Qt::Key_Enter, Qt::KeypadModifier);
    // Return and keypad Enter each emit enterPressed, and neither reaches the default button.
    EXPECT_EQ(enters.count(), 2);
    EXPECT_EQ(clicks, 0);  // the list took Enter from the window's default button
}

TEST(ListView, ShowsHeaderImages) {
    ListView list;
    list.SetColumns({{"a", 50}, {"b", 50}, {"c", 50}});
    list.SetHeaderImage(1, HeaderImage::kUpTriangle);
    list.SetHeaderImage(2, HeaderImage::kDownTriangle);
    // Column 7 does not exist among the three, so this call changes nothing and HeaderImageOf(7)
    // stays kNone.
    list.SetHeaderImage(7, HeaderImage::kUpTriangle);
    EXPECT_EQ(list.HeaderImageOf(0), HeaderImage::kNone);
    EXPECT_EQ(list.HeaderImageOf(1), HeaderImage::kUpTriangle);
    EXPECT_EQ(list.HeaderImageOf(2), HeaderImage::kDownTriangle);
    EXPECT_EQ(list.HeaderImageOf(7), HeaderImage::kNone);

    const QAbstractItemModel* model = list.model();
    // kNone leaves no DecorationRole data at all, not even a null icon.
    EXPECT_FALSE(model->headerData(0, Qt::Horizontal, Qt::DecorationRole).isValid());
    const QIcon up = qvariant_cast<QIcon>(model->headerData(1, Qt::Horizontal, Qt::DecorationRole));
    ASSERT_FALSE(up.isNull());
    // The triangle is 8 by 7 pixels, and actualSize does not enlarge it to the 16 by 16 asked for.
    EXPECT_EQ(up.actualSize(QSize(16, 16)), QSize(8, 7));
    EXPECT_FALSE(
        qvariant_cast<QIcon>(model->headerData(2, Qt::Horizontal, Qt::DecorationRole)).isNull());

    list.SetHeaderImage(1, HeaderImage::kNone);
    // Setting kNone removes the image that column 1 had before.
    EXPECT_FALSE(model->headerData(1, Qt::Horizontal, Qt::DecorationRole).isValid());
}

}  // namespace
}  // namespace moying
