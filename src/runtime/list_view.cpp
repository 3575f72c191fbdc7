#include "runtime/list_view.h"

#include <QHeaderView>
#include <QMouseEvent>

#include "runtime/qt_text.h"

namespace moying {

ListView::ListView(QWidget* parent) : QTreeWidget(parent) {
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    header()->setStretchLastSection(false);
    header()->setMinimumSectionSize(0);
    header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void ListView::SetColumns(const std::vector<ListColumn>& columns) {
    setColumnCount(static_cast<int>(columns.size()));
    QStringList titles;
    for (const ListColumn& column : columns) {
        titles << ToQString(column.title);
    }
    setHeaderLabels(titles);
    for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
        setColumnWidth(i, columns[static_cast<size_t>(i)].width);
    }
}

void ListView::DeleteAllRows() {
    clear();
}

int ListView::AppendRow() {
    // The list owns its rows.
    auto* row = new QTreeWidgetItem(this);
    return indexOfTopLevelItem(row);
}

void ListView::SetCellText(int row, int column, const Text& text) {
    QTreeWidgetItem* item = topLevelItem(row);
    if (item != nullptr && column >= 0 && column < columnCount()) {
        item->setText(column, ToQString(text));
    }
}

Text ListView::CellText(int row, int column) const {
    const QTreeWidgetItem* item = topLevelItem(row);
    if (item == nullptr || column < 0 || column >= columnCount()) {
        return {};
    }
    return ToText(item->text(column));
}

int ListView::RowCount() const {
    return topLevelItemCount();
}

int ListView::SelectedRow() const {
    int first = -1;
    for (QTreeWidgetItem* item : selectedItems()) {
        const int row = indexOfTopLevelItem(item);
        if (row >= 0 && (first < 0 || row < first)) {
            first = row;
        }
    }
    return first;
}

void ListView::focusInEvent(QFocusEvent* event) {
    QTreeWidget::focusInEvent(event);
    emit gotFocus();
}

void ListView::mouseDoubleClickEvent(QMouseEvent* event) {
    QTreeWidget::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton) {
        emit doubleClicked();
    }
}

}  // namespace moying
