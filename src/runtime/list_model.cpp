/*
 * A flat table model whose rows are string lists that may hold fewer cells than there are columns;
 * a missing cell reads as empty. SetColumns fixes the column count and resets the header images,
 * which are sort triangles drawn once and cached. Views get each cell's text shortened and with
 * its control characters replaced, while Cell answers the whole text. SortByColumnValue reorders
 * the rows by the integer value of one column and moves the persistent indexes along, so
 * selections follow their rows.
 */
#include "runtime/list_model.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPolygon>
#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

namespace moying {

namespace {

// The integer value of a cell as DecimalValue reads the cell's GBK text (digits, blanks and
// signs are the same characters in both): leading blanks, an optional sign, the leading
// digits; text that is no number gives 0, a value beyond int64 saturates.
std::int64_t CellValue(const QString& text) {
    // Example: "  -42abc" skips two blanks, reads the minus sign, takes the digits 42 and stops at
    // 'a', giving -42. A lone "-" gives 0.
    qsizetype offset = 0;
    const qsizetype size = text.size();
    while (offset < size && (text[offset] == u' ' || text[offset] == u'\t')) {
        ++offset;
    }
    bool negative = false;
    if (offset < size && (text[offset] == u'+' || text[offset] == u'-')) {
        negative = text[offset] == u'-';
        ++offset;
    }
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    std::int64_t value = 0;
    for (; offset < size && text[offset] >= u'0' && text[offset] <= u'9'; ++offset) {
        const int digit = text[offset].unicode() - u'0';
        // This is the overflow test before value × 10 + digit: when value exceeds (max − digit) /
        // 10 the result would pass int64's maximum, so the value saturates at once.
        if (value > (kMax - digit) / 10) {
            return negative ? std::numeric_limits<std::int64_t>::min() : kMax;
        }
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

// A cell shows the start of its text, as much as any column can, with a mark for each control
// character; the cell keeps its whole text. The view lays out a cell's whole text on every paint
// to elide it, and a character that no font has sends it through every fallback font: a
// screenful of 10 KB names full of control characters from a hostile page held the GUI thread
// for a second.
constexpr qsizetype kShownCharacters = 256;

// Covers C0 controls below 0x20 and DEL. Tab is included here and turned into a space below.
bool IsControl(QChar c) {
    return c.unicode() < 0x20 || c.unicode() == 0x7f;
}

QString ShownText(const QString& text) {
    QString shown = text;
    if (shown.size() > kShownCharacters) {
        // If index 255, the last character kept, opens a surrogate pair, the cut moves back by one
        // so the pair is never split before the ellipsis.
        qsizetype cut = kShownCharacters;
        if (shown[cut - 1].isHighSurrogate()) {
            --cut;  // never half a character
        }
        shown = shown.left(cut) + QChar(0x2026);  // "…"
    }
    // The text is scanned first, so that text without control characters is never written through
    // the mutable loop, which would detach the shared string.
    if (std::any_of(shown.cbegin(), shown.cend(), IsControl)) {
        for (QChar& c : shown) {
            if (IsControl(c)) {
                c = c == u'\t' ? QChar(u' ') : QChar(QChar::ReplacementCharacter);
            }
        }
    }
    return shown;
}

// An outlined triangle of 8x7 pixels pointing up or down.
QIcon DrawTriangle(bool up) {
    // The apex is two pixels wide (x 3 and 4), which keeps the 8-pixel-wide triangle symmetric.
    QPixmap pixmap(8, 7);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    // The outline colour is read from the application palette when the icon is first drawn, and
    // that pixmap is what IconOf caches.
    painter.setPen(QPen(QGuiApplication::palette().color(QPalette::WindowText), 1));
    painter.setBrush(Qt::NoBrush);
    const QPolygon upward({QPoint(0, 6), QPoint(3, 0), QPoint(4, 0), QPoint(7, 6)});
    const QPolygon downward({QPoint(0, 0), QPoint(3, 6), QPoint(4, 6), QPoint(7, 0)});
    painter.drawPolygon(up ? upward : downward);
    painter.end();
    return QIcon(pixmap);
}

}  // namespace

ListModel::ListModel(QObject* parent) : QAbstractTableModel(parent) {}

int ListModel::rowCount(const QModelIndex& parent) const {
    // Only the invisible root has rows; any valid parent has none.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(titles_.size());
}

QVariant ListModel::data(const QModelIndex& index, int role) const {
    // Any role other than display answers an empty QVariant, leaving the view its defaults.
    if (role != Qt::DisplayRole || !index.isValid() || !Contains(index.row(), index.column())) {
        return {};
    }
    return ShownText(Cell(index.row(), index.column()));
}

QVariant ListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= titles_.size()) {
        return {};
    }
    switch (role) {
        case Qt::DisplayRole:
            return titles_[section];
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
        case Qt::DecorationRole: {
            // images_ always holds one entry per title, because SetColumns sizes both together,
            // and section was range-checked above.
            const HeaderImage image = images_[static_cast<size_t>(section)];
            if (image == HeaderImage::kNone) {
                return {};
            }
            return QVariant::fromValue(IconOf(image));
        }
        default:
            return {};
    }
}

Qt::ItemFlags ListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

// Rows are kept across the reset, but every header image goes back to none. Stored cells beyond
// the new column count stay stored but are hidden by Contains.
void ListModel::SetColumns(QStringList titles) {
    beginResetModel();
    titles_ = std::move(titles);
    images_.assign(static_cast<size_t>(titles_.size()), HeaderImage::kNone);
    endResetModel();
}

QString ListModel::ColumnTitle(int column) const {
    return column >= 0 && column < titles_.size() ? titles_[column] : QString();
}

void ListModel::RemoveAllRows() {
    beginResetModel();
    rows_.clear();
    // Releases the memory of a long list, not only its rows.
    rows_.shrink_to_fit();
    endResetModel();
}

// The new row has no cells; each reads as empty until SetCell fills it.
int ListModel::AppendRow() {
    const int row = static_cast<int>(rows_.size());
    beginInsertRows({}, row, row);
    rows_.emplace_back();
    endInsertRows();
    return row;
}

void ListModel::AppendRows(std::vector<QStringList> rows) {
    if (rows.empty()) {
        return;
    }
    const int first = static_cast<int>(rows_.size());
    beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
    // Into an empty model the whole vector is taken over instead of each row being moved.
    if (rows_.empty()) {
        rows_ = std::move(rows);
    } else {
        rows_.insert(rows_.end(), std::make_move_iterator(rows.begin()),
                     std::make_move_iterator(rows.end()));
    }
    endInsertRows();
}

void ListModel::SetCell(int row, int column, const QString& text) {
    if (!Contains(row, column)) {
        return;
    }
    QStringList& cells = rows_[static_cast<size_t>(row)];
    if (column < cells.size()) {
        // Unchanged text emits nothing.
        if (cells[column] == text) {
            return;
        }
        cells[column] = text;
    } else {
        // Example: a row holding one cell, set at column 3, gets two empty cells appended and then
        // the text at index 3.
        if (text.isEmpty()) {
            return;  // a missing cell already reads as empty
        }
        while (cells.size() < column) {
            cells.append(QString());
        }
        cells.append(text);
    }
    const QModelIndex changed = index(row, column);
    emit dataChanged(changed, changed, {Qt::DisplayRole});
}

QString ListModel::Cell(int row, int column) const {
    if (!Contains(row, column)) {
        return {};
    }
    const QStringList& cells = rows_[static_cast<size_t>(row)];
    return column < cells.size() ? cells[column] : QString();
}

void ListModel::SortByColumnValue(int column, bool ascending) {
    // Fewer than two rows, or a column outside the titles, leave the order untouched and emit
    // nothing.
    if (column < 0 || column >= titles_.size() || rows_.size() < 2) {
        return;
    }
    // Announced before any row moves, so that views can record their persistent indexes.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);

    // Each key once; ties broken by the old row, which makes the sort stable.
    std::vector<std::pair<std::int64_t, int>> keys(rows_.size());
    for (size_t row = 0; row < rows_.size(); ++row) {
        const QStringList& cells = rows_[row];
        // A cell the row lacks sorts as 0, the same as text that is not a number.
        keys[row] = {column < cells.size() ? CellValue(cells[column]) : 0, static_cast<int>(row)};
    }
    if (ascending) {
        std::sort(keys.begin(), keys.end());
    } else {
        // Values are compared in reverse, but old rows still ascend on ties. Example: values 5, 7,
        // 5 in rows 0, 1, 2 sort to rows 1, 0, 2.
        std::sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) {
            return a.first != b.first ? a.first > b.first : a.second < b.second;
        });
    }

    std::vector<QStringList> sorted(rows_.size());
    // Maps each old row to its new row, for remapping the persistent indexes below.
    std::vector<int> newRowOf(rows_.size());
    for (size_t row = 0; row < keys.size(); ++row) {
        const auto old = static_cast<size_t>(keys[row].second);
        sorted[row] = std::move(rows_[old]);
        newRowOf[old] = static_cast<int>(row);
    }
    rows_ = std::move(sorted);

    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    // Each persistent index keeps its column and moves to its row's new position; invalid ones
    // stay invalid.
    for (const QModelIndex& index : from) {
        to.append(index.isValid() && index.row() < static_cast<int>(newRowOf.size())
                      ? createIndex(newRowOf[static_cast<size_t>(index.row())], index.column())
                      : QModelIndex());
    }
    changePersistentIndexList(from, to);

    // Emitted only after the persistent indexes are remapped, so views see the rows already in
    // their new places.
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void ListModel::SetHeaderImage(int column, HeaderImage image) {
    // An out-of-range column or an unchanged image emits no signal.
    if (column < 0 || column >= static_cast<int>(images_.size()) ||
        images_[static_cast<size_t>(column)] == image) {
        return;
    }
    images_[static_cast<size_t>(column)] = image;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

HeaderImage ListModel::HeaderImageOf(int column) const {
    if (column < 0 || column >= static_cast<int>(images_.size())) {
        return HeaderImage::kNone;
    }
    return images_[static_cast<size_t>(column)];
}

// The column is checked against the titles, not the row's own length, so a short row still answers
// for every column.
bool ListModel::Contains(int row, int column) const {
    return row >= 0 && row < static_cast<int>(rows_.size()) && column >= 0 &&
           column < titles_.size();
}

const QIcon& ListModel::IconOf(HeaderImage image) const {
    // Only the up triangle maps to the up icon; any other image gets the down icon. headerData
    // asks only for the two triangles, and each icon is drawn the first time it is needed.
    QIcon& icon = image == HeaderImage::kUpTriangle ? upTriangle_ : downTriangle_;
    if (icon.isNull()) {
        icon = DrawTriangle(image == HeaderImage::kUpTriangle);
    }
    return icon;
}

}  // namespace moying
