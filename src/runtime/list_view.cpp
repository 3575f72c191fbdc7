/*
 * Puts a ListModel it creates behind a QTreeView set up as a flat, read-only list that selects one
 * whole row at a time, and forwards row, cell and column calls to that model, converting Text to
 * and from QString on the way. Header clicks, focus, left double-clicks and Enter leave the view
 * as its signals; Qt never sorts, and the caller orders rows through SortByColumnValue.
 */
#include "runtime/list_view.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <utility>

#include "runtime/list_model.h"
#include "runtime/qt_text.h"

namespace moying {

// Each cell is converted on its own; reserving the count first lets a row of 5 cells allocate
// once.
ListRow ToListRow(std::span<const Text> cells) {
    ListRow row;
    row.reserve(static_cast<qsizetype>(cells.size()));
    for (const Text& cell : cells) {
        row.append(ToQString(cell));
    }
    return row;
}

// The model is a Qt child of the view, so it is deleted with it. No root decoration, no expanding
// and uniform row heights make the tree a flat table whose row height is measured once.
ListView::ListView(QWidget* parent) : QTreeView(parent), model_(new ListModel(this)) {
    setModel(model_);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Sorting stays off, so a header click only emits headerClicked and never reorders the rows by
    // itself.
    setSortingEnabled(false);
    QHeaderView* columns = header();
    columns->setStretchLastSection(false);
    // A minimum of 0 lets a column of width 0 hide its texts entirely.
    columns->setMinimumSectionSize(0);
    columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    columns->setSectionsClickable(true);
    columns->setSortIndicatorShown(false);
    connect(columns, &QHeaderView::sectionClicked, this, &ListView::headerClicked);
}

ListView::~ListView() = default;

void ListView::SetColumns(const std::vector<ListColumn>& columns) {
    QStringList titles;
    titles.reserve(static_cast<qsizetype>(columns.size()));
    for (const ListColumn& column : columns) {
        titles.append(ToQString(column.title));
    }
    model_->SetColumns(std::move(titles));
    // Widths are set after the model has its new columns, because the header sizes only sections
    // that exist.
    for (size_t i = 0; i < columns.size(); ++i) {
        setColumnWidth(static_cast<int>(i), columns[i].width);
    }
}

int ListView::ColumnCount() const {
    return model_->columnCount();
}

Text ListView::ColumnTitle(int column) const {
    return ToText(model_->ColumnTitle(column));
}

void ListView::DeleteAllRows() {
    model_->RemoveAllRows();
    // The view keeps its scroll position through a reset: a list filled again would open
    // where the old one was left.
    scrollToTop();
}

int ListView::AppendRow() {
    return model_->AppendRow();
}

void ListView::AppendRows(std::vector<ListRow> rows) {
    model_->AppendRows(std::move(rows));
}

void ListView::SetCellText(int row, int column, const Text& text) {
    model_->SetCell(row, column, ToQString(text));
}

Text ListView::CellText(int row, int column) const {
    return ToText(model_->Cell(row, column));
}

int ListView::RowCount() const {
    return model_->rowCount();
}

int ListView::SelectedRow() const {
    // Takes the smallest top over the valid ranges: ranges starting at rows 7 and 3 answer 3, and
    // no range answers -1.
    int first = -1;
    for (const QItemSelectionRange& range : selectionModel()->selection()) {
        if (range.isValid() && (first < 0 || range.top() < first)) {
            first = range.top();
        }
    }
    return first;
}

void ListView::SelectRow(int row) {
    // With no columns, index(row, 0) would be invalid, so an empty column set clears the selection
    // too.
    if (row < 0 || row >= model_->rowCount() || model_->columnCount() == 0) {
        selectionModel()->clearSelection();
        return;
    }
    // A current index that changes scrolls to itself while autoScroll is on.
    const bool scrolls = hasAutoScroll();
    setAutoScroll(false);
    selectionModel()->setCurrentIndex(
        model_->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    setAutoScroll(scrolls);
}

void ListView::SortByColumnValue(int column, bool ascending) {
    model_->SortByColumnValue(column, ascending);
}

void ListView::SetHeaderImage(int column, HeaderImage image) {
    model_->SetHeaderImage(column, image);
}

HeaderImage ListView::HeaderImageOf(int column) const {
    return model_->HeaderImageOf(column);
}

void ListView::focusInEvent(QFocusEvent* event) {
    QTreeView::focusInEvent(event);
    emit gotFocus();
}

void ListView::mouseDoubleClickEvent(QMouseEvent* event) {
    QTreeView::mouseDoubleClickEvent(event);
    // The base class handles the click first; only the left button emits, wherever the click
    // lands.
    if (event->button() == Qt::LeftButton) {
        emit listDoubleClicked();
    }
}

void ListView::keyPressEvent(QKeyEvent* event) {
    QTreeView::keyPressEvent(event);
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Qt emits activated() and lets Enter on to the window; the list takes it, so that it
        // does not also click the window's default button.
        event->accept();
        emit enterPressed();
    }
}

}  // namespace moying
