#pragma once

#include <QAbstractTableModel>
#include <functional>

#include "document/GridCells.h"

// The value cells of a GridCells store as a Qt model; the fixed cells are drawn by
// the headers and the corner, straight from the store.
class GridModel : public QAbstractTableModel, public GridCellsObserver {
public:
    GridModel(GridCells& cells, QObject* parent);
    ~GridModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    // The display text, which painting and assistive technology read, is shortened;
    // the editor gets the whole text.
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    // The fixed texts across a value column or row, for assistive technology:
    // "B 2" above node 2's column of the matrix grid.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex&) const override;

    // After fixed cells changed, or the layout.
    std::function<void()> onFixedChanged;
    // After value cells were written in bulk (a block, or a new layout) rather than
    // one by one through setText().
    std::function<void()> onBulkChange;
    // Instead of writing the text of an edited cell (grid coordinates).
    std::function<void(int col, int row, const QString& text)> onEdit;

private:
    void cellsChanged(const CellsChange& change) override;
    // dataChanged for the value cells of area (grid coordinates), if any.
    void valuesChanged(const QRect& area);
    // headerDataChanged for the sections that hold fixed cells of area.
    void fixedChanged(const QRect& area);

    GridCells& cells_;
};
