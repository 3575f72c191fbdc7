// The rows and columns behind a ListView: a flat table of text cells with titled columns and
// an image per column header.
#pragma once

#include <QAbstractTableModel>
#include <QIcon>
#include <QString>
#include <QStringList>
#include <vector>

#include "runtime/list_view.h"

namespace moying {

class ListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit ListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Replaces the column titles, every header without image; the rows keep their cells.
    void SetColumns(QStringList titles);
    // Empty outside the columns.
    QString ColumnTitle(int column) const;

    void RemoveAllRows();
    // Appends a row of empty cells and answers its index.
    int AppendRow();
    void AppendRows(std::vector<QStringList> rows);
    // Does nothing for a cell outside the list.
    void SetCell(int row, int column, const QString& text);
    // Empty for a cell outside the list.
    QString Cell(int row, int column) const;

    // Stable sort of the rows by the integer value of column's text; persistent indexes (the
    // selection, the current index) move with their rows.
    void SortByColumnValue(int column, bool ascending);

    void SetHeaderImage(int column, HeaderImage image);
    HeaderImage HeaderImageOf(int column) const;

private:
    bool Contains(int row, int column) const;
    const QIcon& IconOf(HeaderImage image) const;

    std::vector<QStringList> rows_;
    QStringList titles_;
    std::vector<HeaderImage> images_;  // one per column
    mutable QIcon upTriangle_;         // drawn when first shown
    mutable QIcon downTriangle_;
};

}  // namespace moying
