/*
 * Keeps the texts of a grid: header cells lie here in two arrays, while value cells are reached
 * through virtual methods, in coordinates that start behind the headers. Single reads and writes
 * outside the grid do nothing, a read giving an empty text. setText() tells the observers at once,
 * while bulk work uses the quiet setters and leaves the notice to its caller. Changes of size
 * build new header arrays, move the strings across and update the counts last, because old
 * positions are computed from the old counts.
 */
#include "document/GridCells.h"

#include <algorithm>

#include "document/IntegerText.h"

std::size_t CellBlock::bytes() const {
    std::size_t total = sizeof(*this) + values.capacity() * sizeof(int32_t) +
                        texts.capacity() * sizeof(texts.front());
    for (const auto& [index, text] : texts) total += std::size_t(text.capacity()) * sizeof(QChar);
    return total;
}

GridCells::GridCells(int fixedCols, int fixedRows) : fixedCols_(fixedCols), fixedRows_(fixedRows) {}

// The caller must pass a fixed cell inside the grid. Rows are tested first, so the corner shared
// by both headers lies in top_. With 10 columns, one fixed row and one fixed column, (3, 0) is
// top_[3] and (0, 4) is left_[3].
QString& GridCells::fixedText(int col, int row) {
    if (row < fixedRows_) return top_[std::size_t(row) * std::size_t(cols_) + std::size_t(col)];
    return left_[std::size_t(row - fixedRows_) * std::size_t(fixedCols_) + std::size_t(col)];
}

const QString& GridCells::fixedText(int col, int row) const {
    return const_cast<GridCells*>(this)->fixedText(col, row);
}

QString GridCells::text(int col, int row) const {
    if (col < 0 || row < 0 || col >= cols_ || row >= rows_) return {};
    if (isFixed(col, row)) return fixedText(col, row);
    return valueText(col - fixedCols_, row - fixedRows_);
}

void GridCells::setText(int col, int row, QStringView text) {
    if (col < 0 || row < 0 || col >= cols_ || row >= rows_) return;
    setTextQuietly(col, row, text);
    // The notice goes out even when the new text equals the old one.
    notify({isFixed(col, row) ? CellsChange::Kind::Fixed : CellsChange::Kind::Cell,
            QRect(col, row, 1, 1)});
}

void GridCells::setTextQuietly(int col, int row, QStringView text) {
    if (col < 0 || row < 0 || col >= cols_ || row >= rows_) return;
    if (isFixed(col, row))
        fixedText(col, row) = text.toString();
    else
        setValueText(col - fixedCols_, row - fixedRows_, text);
}

void GridCells::setTextQuietly(int col, int row, const QString& text) {
    if (col < 0 || row < 0 || col >= cols_ || row >= rows_) return;
    if (isFixed(col, row))
        fixedText(col, row) = text;
    else
        setValueString(col - fixedCols_, row - fixedRows_, text);
}

CellBlock GridCells::saveBlock(const QRect& rect) const {
    CellBlock block{
        rect, std::vector<int32_t>(std::size_t(rect.width()) * std::size_t(rect.height())), {}};
    std::size_t index = 0;
    for (int row = rect.top(); row <= rect.bottom(); ++row) {
        for (int col = rect.left(); col <= rect.right(); ++col, ++index) {
            QString text = this->text(col, row);
            // Being a number is not enough: "007" parses as 7 but would come back as "7", so it is
            // kept as text and its entry in values stays 0.
            const std::optional<int32_t> value = TryStrToInt(QStringView(text));
            if (value && IsCanonicalIntText(text, *value))
                block.values[index] = *value;
            else
                block.texts.emplace_back(index, std::move(text));
        }
    }
    return block;
}

void GridCells::restoreBlock(const CellBlock& block) {
    const QRect& rect = block.rect;
    // The texts ascend by index, so one iterator can walk along with the cells without searching.
    // An entry out of order would stop it, and the cells of all later texts would get their number
    // instead.
    auto text = block.texts.begin();
    std::size_t index = 0;
    for (int row = rect.top(); row <= rect.bottom(); ++row) {
        for (int col = rect.left(); col <= rect.right(); ++col, ++index) {
            if (text != block.texts.end() && text->first == index)
                setTextQuietly(col, row, (text++)->second);
            else
                setTextQuietly(col, row, QString::number(block.values[index]));
        }
    }
}

void GridCells::fill(const QRect& rect, QStringView text) {
    for (int row = rect.top(); row <= rect.bottom(); ++row)
        for (int col = rect.left(); col <= rect.right(); ++col) setTextQuietly(col, row, text);
}

void GridCells::resize(int cols, int rows) {
    // The values go first because resizeValues() needs the old counts, which resizeFixed()
    // replaces. If storage cannot be had and it throws, the headers and counts are still
    // unchanged.
    resizeValues(std::max(cols - fixedCols_, 0), std::max(rows - fixedRows_, 0));
    resizeFixed(cols, rows);
    notifyResized();
}

void GridCells::resizeFixed(int cols, int rows) {
    // The grid never gets smaller than its headers: with one fixed row and one fixed column,
    // resize(0, 0) leaves 1 x 1. This also keeps the size of left from going negative.
    cols = std::max(cols, fixedCols_);
    rows = std::max(rows, fixedRows_);
    std::vector<QString> top(std::size_t(fixedRows_) * std::size_t(cols));
    std::vector<QString> left(std::size_t(rows - fixedRows_) * std::size_t(fixedCols_));
    // Each text is moved singly because its index depends on the column count; resizing the vector
    // would shift every row after the first. Texts outside the new size are dropped, and new cells
    // start empty.
    for (int r = 0; r < fixedRows_; ++r)
        for (int c = 0; c < std::min(cols, cols_); ++c)
            top[std::size_t(r) * std::size_t(cols) + std::size_t(c)] = std::move(fixedText(c, r));
    for (int r = fixedRows_; r < std::min(rows, rows_); ++r)
        for (int c = 0; c < fixedCols_; ++c)
            left[std::size_t(r - fixedRows_) * std::size_t(fixedCols_) + std::size_t(c)] =
                std::move(fixedText(c, r));
    top_ = std::move(top);
    left_ = std::move(left);
    cols_ = cols;
    rows_ = rows;
}

void GridCells::insertFixedLines(int at, int count, const std::vector<QString>& texts) {
    const int cols = cols_ + count;
    const int rows = rows_ + count;
    const std::size_t perLine = std::size_t(fixedRows_ + fixedCols_);
    // When texts is not empty it must hold count * perLine entries. With two fixed rows and one
    // fixed column, inserted(1, 2) is texts[5], the row header of the second new line.
    const auto inserted = [&](int line, int part) {
        return texts.empty() ? QString() : texts[std::size_t(line) * perLine + std::size_t(part)];
    };
    std::vector<QString> top(std::size_t(fixedRows_) * std::size_t(cols));
    for (int r = 0; r < fixedRows_; ++r) {
        for (int c = 0; c < cols; ++c) {
            // Negative in the corner columns, which therefore count as lying before at and stay in
            // place.
            const int value = c - fixedCols_;
            QString& target = top[std::size_t(r) * std::size_t(cols) + std::size_t(c)];
            if (value < at)
                target = std::move(fixedText(c, r));
            else if (value < at + count)
                target = inserted(value - at, r);
            else
                target = std::move(fixedText(c - count, r));
        }
    }
    std::vector<QString> left(std::size_t(rows - fixedRows_) * std::size_t(fixedCols_));
    for (int value = 0; value < rows - fixedRows_; ++value) {
        for (int c = 0; c < fixedCols_; ++c) {
            QString& target = left[std::size_t(value) * std::size_t(fixedCols_) + std::size_t(c)];
            if (value < at)
                target = std::move(fixedText(c, value + fixedRows_));
            else if (value < at + count)
                target = inserted(value - at, fixedRows_ + c);
            else
                target = std::move(fixedText(c, value - count + fixedRows_));
        }
    }
    top_ = std::move(top);
    left_ = std::move(left);
    cols_ = cols;
    rows_ = rows;
}

// The lines must lie inside the value area. Their texts are moved out first; the loops that close
// the gap skip those lines, so no emptied string is read again.
std::vector<QString> GridCells::removeFixedLines(int at, int count) {
    std::vector<QString> removed;
    removed.reserve(std::size_t(count) * std::size_t(fixedRows_ + fixedCols_));
    for (int line = at; line < at + count; ++line) {
        for (int r = 0; r < fixedRows_; ++r)
            removed.push_back(std::move(fixedText(line + fixedCols_, r)));
        for (int c = 0; c < fixedCols_; ++c)
            removed.push_back(std::move(fixedText(c, line + fixedRows_)));
    }
    const int cols = cols_ - count;
    const int rows = rows_ - count;
    std::vector<QString> top(std::size_t(fixedRows_) * std::size_t(cols));
    for (int r = 0; r < fixedRows_; ++r)
        for (int c = 0; c < cols; ++c)
            top[std::size_t(r) * std::size_t(cols) + std::size_t(c)] =
                std::move(fixedText(c - fixedCols_ < at ? c : c + count, r));
    std::vector<QString> left(std::size_t(rows - fixedRows_) * std::size_t(fixedCols_));
    for (int value = 0; value < rows - fixedRows_; ++value)
        for (int c = 0; c < fixedCols_; ++c)
            left[std::size_t(value) * std::size_t(fixedCols_) + std::size_t(c)] =
                std::move(fixedText(c, (value < at ? value : value + count) + fixedRows_));
    top_ = std::move(top);
    left_ = std::move(left);
    cols_ = cols;
    rows_ = rows;
    return removed;
}

// The grid keeps a bare pointer and does not own the observer, which must be removed before it is
// destroyed.
void GridCells::addObserver(GridCellsObserver* observer) {
    observers_.push_back(observer);
}

void GridCells::removeObserver(GridCellsObserver* observer) {
    std::erase(observers_, observer);
}

void GridCells::notify(const CellsChange& change) {
    // By index: an observer that goes while it is told leaves no dangling iterator.
    for (std::size_t i = 0; i < observers_.size(); ++i) observers_[i]->cellsChanged(change);
}

void GridCells::notifyResized() {
    notify({CellsChange::Kind::Resized, QRect(0, 0, cols_, rows_)});
}

void GridCells::notifyFixedChanged() {
    notify({CellsChange::Kind::Fixed, QRect(0, 0, cols_, rows_)});
}

void GridCells::notifyValuesChanged(const QRect& area) {
    // Header cells in area are cut off. If nothing remains, observers still get a notice, with an
    // empty rectangle.
    notify({CellsChange::Kind::Block, area & valueArea()});
}

QString TextCells::valueText(int valueCol, int valueRow) const {
    return values_[std::size_t(valueRow) * std::size_t(valueCols()) + std::size_t(valueCol)];
}

void TextCells::setValueText(int valueCol, int valueRow, QStringView text) {
    values_[std::size_t(valueRow) * std::size_t(valueCols()) + std::size_t(valueCol)] =
        text.toString();
}

void TextCells::setValueString(int valueCol, int valueRow, const QString& text) {
    // Assigning a QString shares its buffer, whereas toString() on a view makes a copy.
    values_[std::size_t(valueRow) * std::size_t(valueCols()) + std::size_t(valueCol)] = text;
}

void TextCells::resizeValues(int valueCols, int valueRows) {
    // Cells keep their address, as the fixed texts do.
    std::vector<QString> values(std::size_t(valueCols) * std::size_t(valueRows));
    // valueCols() and valueRows() still give the old size, as resize() changes the counts only
    // after this call.
    for (int r = 0; r < std::min(valueRows, this->valueRows()); ++r)
        for (int c = 0; c < std::min(valueCols, this->valueCols()); ++c)
            values[std::size_t(r) * std::size_t(valueCols) + std::size_t(c)] = std::move(
                values_[std::size_t(r) * std::size_t(this->valueCols()) + std::size_t(c)]);
    values_ = std::move(values);
}
