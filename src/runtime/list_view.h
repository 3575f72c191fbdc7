// A report list: titled columns of text cells, one row per entry, addressed by row and column
// index from 0.
#pragma once

#include <QTreeWidget>
#include <vector>

#include "text/text.h"

namespace moying {

struct ListColumn {
    Text title;
    int width = 0;  // 0 keeps the column's texts out of sight
};

class ListView : public QTreeWidget {
    Q_OBJECT

public:
    explicit ListView(QWidget* parent = nullptr);

    // Replaces the columns; every column is left-aligned.
    void SetColumns(const std::vector<ListColumn>& columns);

    void DeleteAllRows();
    // Appends a row of empty cells and answers its index.
    int AppendRow();
    void SetCellText(int row, int column, const Text& text);
    // Empty for a cell outside the list.
    Text CellText(int row, int column) const;
    int RowCount() const;
    // The first selected row, -1 when none.
    int SelectedRow() const;

signals:
    void gotFocus();
    // A double-click anywhere in the list, on a row or not.
    void doubleClicked();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

}  // namespace moying
