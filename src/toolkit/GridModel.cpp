/*
 * Translates between the store's grid coordinates, which include the fixed cells, and model
 * coordinates, which start at the first value cell. Reads go straight to the store. Edits go to
 * onEdit or the store, and views hear of them only when the store reports back through
 * cellsChanged(), which emits the Qt signals first and then calls the callbacks.
 */
#include "toolkit/GridModel.h"

#include <QStringList>
#include <algorithm>

#include "toolkit/ShownText.h"

GridModel::GridModel(GridCells& cells, QObject* parent)
    : QAbstractTableModel(parent), cells_(cells) {
    // The store is told of this observer until the destructor takes it back, so it must outlive
    // the model.
    cells_.addObserver(this);
}

GridModel::~GridModel() {
    cells_.removeObserver(this);
}

int GridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : cells_.valueRows();
}

int GridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : cells_.valueCols();
}

QVariant GridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
    const QString text =
        cells_.text(index.column() + cells_.fixedCols(), index.row() + cells_.fixedRows());
    return role == Qt::DisplayRole ? ShownText(text) : text;
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole) return false;
    const int col = index.column() + cells_.fixedCols();
    const int row = index.row() + cells_.fixedRows();
    // No dataChanged is emitted here: it follows from the store's own notice. With onEdit set, the
    // views show the new text only once the store has been written.
    if (onEdit)
        onEdit(col, row, value.toString());
    else
        cells_.setText(col, row, value.toString());
    return true;
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    QStringList texts;
    if (orientation == Qt::Horizontal) {
        for (int r = 0; r < cells_.fixedRows(); ++r)
            texts << ShownText(cells_.text(section + cells_.fixedCols(), r));
    } else {
        for (int c = 0; c < cells_.fixedCols(); ++c)
            texts << ShownText(cells_.text(c, section + cells_.fixedRows()));
    }
    // Shortened again, since texts that are short enough one by one can be too long once joined.
    return ShownText(texts.join(u' '));
}

Qt::ItemFlags GridModel::flags(const QModelIndex&) const {
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
}

void GridModel::cellsChanged(const CellsChange& change) {
    switch (change.kind) {
        case CellsChange::Kind::Cell:
            valuesChanged(change.area);
            break;
        case CellsChange::Kind::Block:
            valuesChanged(change.area);
            if (onBulkChange) onBulkChange();
            break;
        case CellsChange::Kind::Fixed:
            fixedChanged(change.area);
            if (onFixedChanged) onFixedChanged();
            break;
        case CellsChange::Kind::Resized:
            beginResetModel();
            endResetModel();
            if (onFixedChanged) onFixedChanged();
            if (onBulkChange) onBulkChange();
            break;
    }
}

void GridModel::valuesChanged(const QRect& area) {
    // With one fixed column and two fixed rows, an area of columns 0 to 3 and rows 0 to 4 becomes
    // model columns 0 to 2 and rows 0 to 2. An area of fixed cells alone becomes empty.
    const QRect values =
        (area & cells_.valueArea()).translated(-cells_.fixedCols(), -cells_.fixedRows());
    if (values.isEmpty()) return;
    emit dataChanged(index(values.top(), values.left()), index(values.bottom(), values.right()));
}

void GridModel::fixedChanged(const QRect& area) {
    // A fixed cell above a value column belongs to that column's horizontal section,
    // one before a value row to that row's vertical section; the corner's cells to
    // neither.
    const QRect values = cells_.valueArea();
    // With values starting at column 1, an area over columns 0 to 3 gives sections 0 to 2. Column
    // 0 alone gives 0 to -1, an empty range that raises no signal.
    const int firstCol = std::max(area.left(), values.left()) - values.left();
    const int lastCol = std::min(area.right(), values.right()) - values.left();
    if (area.top() < values.top() && firstCol <= lastCol)
        emit headerDataChanged(Qt::Horizontal, firstCol, lastCol);
    const int firstRow = std::max(area.top(), values.top()) - values.top();
    const int lastRow = std::min(area.bottom(), values.bottom()) - values.top();
    if (area.left() < values.left() && firstRow <= lastRow)
        emit headerDataChanged(Qt::Vertical, firstRow, lastRow);
}
