#include "toolkit/GridModel.h"

#include <QStringList>

#include "toolkit/ShownText.h"

GridModel::GridModel(GridCells& cells, QObject* parent)
    : QAbstractTableModel(parent), cells_(cells) {
    cells_.setObserver(this);
}

GridModel::~GridModel() {
    cells_.setObserver(nullptr);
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
    return ShownText(texts.join(u' '));
}

Qt::ItemFlags GridModel::flags(const QModelIndex&) const {
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
}

void GridModel::cellsResized() {
    beginResetModel();
    endResetModel();
    if (onFixedChanged) onFixedChanged();
    if (onBulkChange) onBulkChange();
}

void GridModel::valuesChanged() {
    if (cells_.valueCols() > 0 && cells_.valueRows() > 0)
        emit dataChanged(index(0, 0), index(cells_.valueRows() - 1, cells_.valueCols() - 1));
    if (onBulkChange) onBulkChange();
}

void GridModel::valueChanged(int col, int row) {
    const QModelIndex i = index(row, col);
    emit dataChanged(i, i);
}

void GridModel::fixedChanged() {
    if (cells_.valueCols() > 0) emit headerDataChanged(Qt::Horizontal, 0, cells_.valueCols() - 1);
    if (cells_.valueRows() > 0) emit headerDataChanged(Qt::Vertical, 0, cells_.valueRows() - 1);
    if (onFixedChanged) onFixedChanged();
}
