#pragma once

#include <QTableView>
#include <memory>

#include "GridCells.h"

class GridModel;

// A string grid: texts addressed as (column, row) from 0, the first fixed columns
// and rows drawn as headers that never scroll away, value cells edited in place.
// The texts live in a GridCells store; the view draws only what is visible, so the
// grid stays fast whatever its size.
class StringGrid : public QTableView {
    Q_OBJECT
public:
    StringGrid(std::unique_ptr<GridCells> cells, QWidget* parent = nullptr);
    ~StringGrid() override;

    GridCells& cells() { return *cells_; }
    const GridCells& cells() const { return *cells_; }

    QString cell(int col, int row) const { return cells_->text(col, row); }
    void setCell(int col, int row, const QString& text) { cells_->setText(col, row, text); }

    // Every column's width, the fixed ones included, and every row's height.
    void setDefaultColWidth(int width);
    void setDefaultRowHeight(int height);
    int defaultColWidth() const { return colWidth_; }
    int defaultRowHeight() const { return rowHeight_; }

    // The cell (column, row) that holds the cursor, or (-1, -1).
    QPoint currentCell() const;
    void setCurrentCell(int col, int row);

signals:
    // Keyboard focus went from the grid (or its cell editor) to another control.
    void exited();

protected:
    void updateGeometries() override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    void onFocusChanged(QWidget* old, QWidget* now);
    void applySizes();
    bool owns(QWidget* widget) const;

    std::unique_ptr<GridCells> cells_;
    GridModel* model_ = nullptr;
    QWidget* corner_ = nullptr;
    int colWidth_ = 64;
    int rowHeight_ = 24;
};
