/*
 * Exchanges the saved contents of a change with what the grid holds now, so that calling swap
 * again reverses it. The present contents must be read before the saved ones are written, or they
 * would be lost. The remaining methods report memory use and the cells concerned.
 */
#include "document/CellChange.h"

void BlockChange::swap(GridCells& cells) {
    CellBlock present = cells.saveBlock(saved_.rect);
    cells.restoreBlock(saved_);
    saved_ = std::move(present);
}

std::size_t BlockChange::bytesFor(const QRect& rect) {
    return sizeof(CellBlock) +
           std::size_t(rect.width()) * std::size_t(rect.height()) * sizeof(int32_t);
}

void ScatteredChange::swap(GridCells& cells) {
    // Exchanged one by one, so a second swap restores the grid only if each cell is listed once.
    for (auto& [cell, text] : saved_) {
        QString present = cells.text(cell.x(), cell.y());
        cells.setTextQuietly(cell.x(), cell.y(), text);
        text = std::move(present);
    }
}

std::size_t ScatteredChange::bytes() const {
    std::size_t total = sizeof(*this) + saved_.capacity() * sizeof(saved_.front());
    for (const auto& [cell, text] : saved_) total += std::size_t(text.capacity()) * sizeof(QChar);
    return total;
}

QRect ScatteredChange::area() const {
    return saved_.empty() ? QRect() : QRect(saved_.front().first, QSize(1, 1));
}

QRect ScatteredChange::bounds() const {
    QRect all;
    for (const auto& [cell, text] : saved_) all |= QRect(cell, QSize(1, 1));
    return all;
}

void BlocksChange::swap(GridCells& cells) {
    std::vector<CellBlock> present;
    present.reserve(saved_.size());
    // Save all rectangles before restoring one: otherwise an overlapping block would save texts
    // just put back.
    for (const CellBlock& block : saved_) present.push_back(cells.saveBlock(block.rect));
    for (const CellBlock& block : saved_) cells.restoreBlock(block);
    saved_ = std::move(present);
}

std::size_t BlocksChange::bytes() const {
    std::size_t total = sizeof(*this);
    for (const CellBlock& block : saved_) total += block.bytes();
    return total;
}

QRect BlocksChange::bounds() const {
    QRect all;
    for (const CellBlock& block : saved_) all |= block.rect;
    return all;
}

void SparseChange::swap(GridCells& cells) {
    // The cast is unchecked: cells must really be an IntegerCells.
    saved_ = static_cast<IntegerCells&>(cells).swapCells(saved_);
}
