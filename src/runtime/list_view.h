// A report list: titled columns of text cells, one row per entry, addressed by row and column
// index from 0.
#pragma once

#include <QStringList>
#include <QTreeView>
#include <span>
#include <vector>

#include "text/text.h"

namespace moying {

class ListModel;

struct ListColumn {
    Text title;
    int width = 0;  // 0 keeps the column's texts out of sight
};

// One row's cell texts, column by column; missing cells read as empty. Rows are made on any
// thread (a worker converts its texts with ToListRow) and handed to the list in bulk.
using ListRow = QStringList;

// The cells of a row as the list shows them.
ListRow ToListRow(std::span<const Text> cells);

// The image a column header shows beside its title.
enum class HeaderImage { kNone, kUpTriangle, kDownTriangle };

class ListView : public QTreeView {
    Q_OBJECT

public:
    explicit ListView(QWidget* parent = nullptr);
    ~ListView() override;

    // Replaces the columns; every column is left-aligned.
    void SetColumns(const std::vector<ListColumn>& columns);
    int ColumnCount() const;
    Text ColumnTitle(int column) const;

    // Empties the list and scrolls back to its top.
    void DeleteAllRows();
    // Appends a row of empty cells and answers its index; constant time.
    int AppendRow();
    // Appends rows at the end in one step; time proportional to their number.
    void AppendRows(std::vector<ListRow> rows);
    void SetCellText(int row, int column, const Text& text);
    // Empty for a cell outside the list.
    Text CellText(int row, int column) const;
    int RowCount() const;

    // The first selected row, -1 when none.
    int SelectedRow() const;
    // Selects row alone and makes it current, without scrolling; a row outside the list
    // clears the selection.
    void SelectRow(int row);

    // Orders the rows by the integer value of column's text (text that is no number counts
    // as 0); each row moves with all its cells and its selection. Equal keys keep their order.
    void SortByColumnValue(int column, bool ascending);

    void SetHeaderImage(int column, HeaderImage image);
    HeaderImage HeaderImageOf(int column) const;

signals:
    void gotFocus();
    // A double-click with the left button anywhere in the list, on a row or not.
    void listDoubleClicked();
    // Enter or Return pressed while the list has the focus.
    void enterPressed();
    // A click on the header of column.
    void headerClicked(int column);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    ListModel* model_ = nullptr;  // owned by this view as its Qt parent
};

}  // namespace moying
