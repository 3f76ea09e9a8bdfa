#pragma once

#include <QRect>
#include <QString>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

// The texts of a rectangle of value cells, kept compactly: a text that is the plain
// decimal of a 32-bit value is kept as the value, any other text as itself.
struct CellBlock {
    QRect rect;                                          // grid coordinates
    std::vector<int32_t> values;                         // row after row
    std::vector<std::pair<std::size_t, QString>> texts;  // by index into values, ascending

    std::size_t bytes() const;
};

// A notice of GridCells: which texts changed, and where (grid coordinates).
struct CellsChange {
    enum class Kind {
        Cell,     // one value cell, through setText(): area is that cell
        Block,    // value cells written quietly, then announced: area holds them all
        Fixed,    // fixed cells: area holds them all
        Resized,  // a new size, after which any cell may differ: area is the whole grid
    };
    Kind kind;
    QRect area;
};

// Told by GridCells when its texts change, so a view can repaint what changed. Bulk
// work sends one notice for all the cells it wrote, never one per cell.
class GridCellsObserver {
public:
    virtual ~GridCellsObserver() = default;
    virtual void cellsChanged(const CellsChange& change) = 0;
};

// The texts of a string grid, addressed as (column, row) from 0. The first
// fixedCols columns and fixedRows rows are the fixed header cells; the rest are
// value cells, whose storage a subclass chooses.
class GridCells {
public:
    GridCells(int fixedCols, int fixedRows);
    virtual ~GridCells() = default;
    GridCells(const GridCells&) = delete;
    GridCells& operator=(const GridCells&) = delete;

    int colCount() const { return cols_; }
    int rowCount() const { return rows_; }
    int fixedCols() const { return fixedCols_; }
    int fixedRows() const { return fixedRows_; }
    int valueCols() const { return cols_ - fixedCols_; }
    int valueRows() const { return rows_ - fixedRows_; }
    bool isFixed(int col, int row) const { return col < fixedCols_ || row < fixedRows_; }

    QString text(int col, int row) const;
    void setText(int col, int row, QStringView text);

    // The value cells of rect (grid coordinates, inside the value area), and
    // writing such a block back. For writing many cells: no notice.
    virtual CellBlock saveBlock(const QRect& rect) const;
    virtual void restoreBlock(const CellBlock& block);
    // text into every value cell of rect. No notice.
    virtual void fill(const QRect& rect, QStringView text);
    // What a cleared value cell holds.
    virtual QString clearedText() const { return {}; }
    // RangeText's text of rect (grid coordinates), when this store makes it faster
    // than cell by cell: returns whether it did, text then being empty when the
    // text would be longer than maxLength.
    virtual bool fastRangeText(const QRect& rect, qsizetype maxLength,
                               std::optional<QString>& text) const {
        (void)rect, (void)maxLength, (void)text;
        return false;
    }
    // The value area in grid coordinates.
    QRect valueArea() const { return QRect(fixedCols_, fixedRows_, valueCols(), valueRows()); }

    // Fixed texts keep their address; value cells are up to the subclass.
    void resize(int cols, int rows);

    // Every observer is told of every change until it is removed; each is added once.
    void addObserver(GridCellsObserver* observer);
    void removeObserver(GridCellsObserver* observer);

    // For writing many cells: no notice; call notifyFixedChanged() or
    // notifyValuesChanged() once afterwards.
    void setTextQuietly(int col, int row, QStringView text);
    // The same for a whole string, which fixed cells and free-text cells share
    // instead of copying it: a name of megabytes is held once for both headers.
    void setTextQuietly(int col, int row, const QString& text);
    void notifyFixedChanged();
    // Value cells written in area (grid coordinates), or in the whole value area.
    void notifyValuesChanged(const QRect& area);
    void notifyValuesChanged() { notifyValuesChanged(valueArea()); }

protected:
    virtual QString valueText(int valueCol, int valueRow) const = 0;
    virtual void setValueText(int valueCol, int valueRow, QStringView text) = 0;
    virtual void setValueString(int valueCol, int valueRow, const QString& text) {
        setValueText(valueCol, valueRow, text);
    }
    virtual void resizeValues(int valueCols, int valueRows) = 0;

    void resizeFixed(int cols, int rows);
    void notifyResized();

    // For a square grid: count value columns and the rows of the same index, from
    // value line at on, come in or go, with their fixed texts; the other fixed texts
    // move along. Inserted fixed texts come from texts (as removeFixedLines returns
    // them) or are empty.
    void insertFixedLines(int at, int count, const std::vector<QString>& texts = {});
    // Returns the fixed texts of the lines: for each, its column's fixed rows, then
    // its row's fixed columns.
    std::vector<QString> removeFixedLines(int at, int count);

private:
    QString& fixedText(int col, int row);
    const QString& fixedText(int col, int row) const;
    void notify(const CellsChange& change);

    int fixedCols_;
    int fixedRows_;
    int cols_ = 0;
    int rows_ = 0;
    // top_: the fixed rows across all columns, row after row. left_: the fixed
    // columns of the rows below them, row after row.
    std::vector<QString> top_;
    std::vector<QString> left_;
    std::vector<GridCellsObserver*> observers_;
};

// Value cells that hold free text, one string each (the names list).
class TextCells : public GridCells {
public:
    using GridCells::GridCells;

protected:
    QString valueText(int valueCol, int valueRow) const override;
    void setValueText(int valueCol, int valueRow, QStringView text) override;
    void setValueString(int valueCol, int valueRow, const QString& text) override;
    void resizeValues(int valueCols, int valueRows) override;

private:
    std::vector<QString> values_;
};
