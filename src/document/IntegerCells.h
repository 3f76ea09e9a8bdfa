#pragma once

#include <QPoint>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "document/GridCells.h"
#include "document/ZeroedBuffer.h"

// Value cells by their index into a value area (row after row), kept sparsely: a
// value for each, and the texts that are not the plain decimal of their value.
struct SparseCells {
    struct Value {
        uint32_t index;
        int32_t value;
    };
    std::vector<Value> values;                        // ascending
    std::vector<std::pair<uint32_t, QString>> texts;  // ascending

    std::size_t bytes() const;
    static std::size_t bytesFor(std::size_t valueCount) {
        return sizeof(SparseCells) + valueCount * sizeof(Value);
    }
};

// The lines (a row and the column of the same index) a square value area gave up.
struct RemovedLines {
    int at = 0;
    int count = 0;
    int size = 0;               // the area's size before
    std::vector<int32_t> rows;  // the removed rows whole, one after the other
    std::vector<int32_t> cols;  // of each remaining row, the removed columns
    std::vector<std::pair<std::size_t, QString>> texts;  // by index in the area before
    std::vector<QString> fixed;  // as GridCells::removeFixedLines gives them

    std::size_t bytes() const;
    // What removing count lines of a size x size area keeps at least.
    static std::size_t bytesFor(int size, int count);
};

// Value cells of the matrix grid. A cell's text is nearly always the plain decimal
// of a 32-bit value, so the values are stored densely (row after row, like
// WeightMatrix) and only the texts that differ from the plain decimal (" 12",
// "007", "$1F", "abc") are kept aside. Such a text stays exactly as typed.
class IntegerCells : public GridCells {
public:
    IntegerCells(int fixedCols, int fixedRows) : GridCells(fixedCols, fixedRows) {}

    // Storage for a value area of that size; throws EOutOfMemory.
    static ZeroedBuffer allocate(int valueCols, int valueRows);
    bool fits(int valueCols, int valueRows) const {
        return valueCols == this->valueCols() && valueRows == this->valueRows();
    }
    // Resizes to cols x rows with the given value storage (from allocate()), or, when
    // values is empty, keeps the present storage, which must fit.
    void resizeWith(int cols, int rows, ZeroedBuffer values);

    // Raw access for the procedures between document and grid. After writing the
    // values, call clearOddTexts() if needed and notifyValuesChanged().
    int32_t* values() {
        if (freshPages_) giveBackZeroPages();
        knownZero_ = false;
        return values_.data();
    }
    const int32_t* values() const { return values_.data(); }
    std::size_t valueCount() const { return values_.size(); }
    void clearOddTexts() { odd_.clear(); }
    // Every value to 0. Storage fresh from allocate() is zero already and is left
    // untouched, so a new 9999-node grid costs no 400 MB of writes.
    void zeroValues();
    std::size_t oddTextCount() const { return odd_.size(); }
    // The texts of the value cells of rect (grid coordinates) that differ from the
    // plain decimal of their value, by index into the value area, in no order.
    std::vector<std::pair<std::size_t, QString>> oddTextsOf(const QRect& rect) const;

    struct InvalidCell {
        int valueCol;
        int valueRow;
        QString text;
    };
    // The first cell, columns outer and rows inner, whose text is not integer text.
    std::optional<InvalidCell> firstInvalidColumnMajor() const;
    // Writes "0" into every cell whose text is not integer text; returns how many.
    int repairInvalid();
    // Every cell whose text is not integer text, in grid coordinates, with its text.
    std::vector<std::pair<QPoint, QString>> invalidCells() const;
    // The cells of rect (grid coordinates) whose text is not integer text.
    std::vector<QPoint> invalidCellsIn(const QRect& rect) const;

    // The next value cell after `after` (grid coordinates) in reading order, row
    // after row and round to the first cell again, whose weight is not 0; nothing
    // when every weight is 0. A cell that does not hold integer text weighs 0. From
    // outside the value area the search starts at the first cell.
    std::optional<QPoint> nextWeight(QPoint after) const;

    using GridCells::notifyResized;

    // Square value areas only. count lines (rows and the columns of the same index)
    // come in before value line at, all their cells 0 and their fixed texts empty;
    // the other cells keep their texts. The storage grows in place, so the cells are
    // held once; throws EOutOfMemory with nothing changed. No notice.
    void insertLines(int at, int count, const std::vector<QString>& fixedTexts = {});
    RemovedLines removeLines(int at, int count);
    // Puts removed lines back where they were.
    void restoreLines(const RemovedLines& removed);
    // Value (c, r) and value (r, c) swap, texts with them. No notice.
    void transpose();
    // Square value areas only: value line k (row and column) takes the cells of
    // line order[k], texts with them; the fixed texts stay. ordered, when given, holds
    // the values so already (OrderedCopy), and the values before are freed in the
    // background; otherwise they move in place. No notice.
    void permuteLines(const std::vector<int>& order, ZeroedBuffer ordered = {});
    // A row of order.size() cells from, in the order that permuteLines gives the
    // cells of a row, into into.
    static void orderRow(const int32_t* from, int32_t* into, const std::vector<int>& order) {
        for (std::size_t c = 0; c < order.size(); ++c) into[c] = from[std::size_t(order[c])];
    }

    // The cells below the diagonal (row > column) whose text differs from that of
    // their mirror above it, and of those, how many weigh other than 0.
    struct LowerDifference {
        std::size_t cells = 0;
        std::size_t nonZero = 0;
    };
    LowerDifference lowerDifference() const;
    // Those cells as they are, as symmetrize() overwrites them.
    SparseCells differingLowerCells() const;
    // Every cell below the diagonal takes the text of its mirror above it. No notice.
    void symmetrize();

    // Every value that is not 0, with every odd text; and how many values are not 0.
    SparseCells nonZeroCells() const;
    std::size_t nonZeroCount() const;
    // The same for the value cells of rect (grid coordinates), rows in parts on the
    // worker pool, or nothing when more than most values are not 0; and what the odd
    // texts of rect take in a SparseCells.
    std::optional<SparseCells> nonZeroCellsIn(const QRect& rect, std::size_t most) const;
    std::size_t oddTextBytesIn(const QRect& rect) const;
    // What the odd texts take in a SparseCells.
    std::size_t oddTextBytes() const;
    // The value cells given (grid coordinates, each once) as they are.
    SparseCells cellsAt(const std::vector<QPoint>& cells) const;
    // The present texts of the cells that saved names, and saved's texts written
    // into them. No notice.
    SparseCells swapCells(const SparseCells& saved);
    // Writes saved's cells. No notice.
    void restoreCells(const SparseCells& saved);

    QString clearedText() const override { return QStringLiteral("0"); }
    // Value cells that all hold plain decimals, rows in parts on the worker pool.
    bool fastRangeText(const QRect& rect, qsizetype maxLength,
                       std::optional<QString>& text) const override;
    CellBlock saveBlock(const QRect& rect) const override;
    void restoreBlock(const CellBlock& block) override;
    void fill(const QRect& rect, QStringView text) override;

protected:
    QString valueText(int valueCol, int valueRow) const override;
    void setValueText(int valueCol, int valueRow, QStringView text) override;
    void resizeValues(int valueCols, int valueRows) override;

private:
    // Frees values, a large block on the worker pool with its pages given back a
    // step at a time: giving 400 MB back to the system at once takes longer than
    // copying them.
    static void freeInBackground(ZeroedBuffer values);
    // Before the first write into fresh storage. Where a reader went through it,
    // its pages are the system's shared zero page, and writing each one copies it
    // and flushes the TLB of every core the process runs on: filling 400 MB took
    // 400 ms instead of 16. Given back, the pages come anew as they are written;
    // giving them back takes 7 ms for 400 MB read, nothing for storage unread.
    void giveBackZeroPages();
    std::size_t indexOf(int valueCol, int valueRow) const {
        return std::size_t(valueRow) * std::size_t(valueCols()) + std::size_t(valueCol);
    }
    QPoint cellAt(std::size_t index) const {
        return {int(index % std::size_t(valueCols())) + fixedCols(),
                int(index / std::size_t(valueCols())) + fixedRows()};
    }
    // The indexes of the odd texts of the value cells in rect (grid coordinates),
    // and dropping those texts.
    std::vector<std::size_t> oddTextsIn(const QRect& rect) const;
    void forRows(const QRect& rect, const std::function<void(int first, int end)>& rowPart) const;
    void forgetOddTexts(const QRect& rect);
    // The odd texts moved to the indexes to() gives (or dropped when it gives none).
    template <typename Map>
    void moveOddTexts(Map to);

    struct OddText {
        QString text;
        bool valid;  // integer text; its value is in values_
    };
    ZeroedBuffer values_;
    bool knownZero_ = true;  // no value written since the storage came fresh
    // No value written since the storage came from allocate(); only while knownZero_
    // holds, so giving its pages back loses nothing.
    bool freshPages_ = false;
    std::unordered_map<std::size_t, OddText> odd_;
};

template <typename Map>
void IntegerCells::moveOddTexts(Map to) {
    if (odd_.empty()) return;
    std::unordered_map<std::size_t, OddText> moved;
    moved.reserve(odd_.size());
    for (auto& [index, odd] : odd_)
        if (const std::optional<std::size_t> target = to(index)) moved[*target] = std::move(odd);
    odd_ = std::move(moved);
}

// cells as the integer cells they are; throws std::bad_cast for any other store.
IntegerCells& AsIntegerCells(GridCells& cells);
const IntegerCells& AsIntegerCells(const GridCells& cells);
