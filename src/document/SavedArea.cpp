#include "document/SavedArea.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace {

// What a SavedArea takes besides its cells.
constexpr std::size_t kOwnBytes = sizeof(SavedArea) - sizeof(CellBlock);

std::size_t denseBytes(const QRect& rect) {
    return kOwnBytes + sizeof(CellBlock) +
           std::size_t(rect.width()) * std::size_t(rect.height()) * sizeof(int32_t);
}

// Whether the first rows of rect hold more weights than zeros, so that the sparse
// form would take more: a pasted block of weights is saved densely at once,
// without reading it twice.
bool mostlyWeights(const IntegerCells& cells, const QRect& rect) {
    const int rows = std::clamp(65536 / std::max(rect.width(), 1), 1, rect.height());
    const QRect first(rect.left(), rect.top(), rect.width(), rows);
    return !cells.nonZeroCellsIn(first, std::size_t(rect.width()) * std::size_t(rows) / 2);
}

}  // namespace

SavedArea::SavedArea(CellBlock block) : rect_(block.rect), dense_(std::move(block)) {}

SavedArea::SavedArea(const QRect& rect, SparseCells sparse)
    : rect_(rect), sparse_(std::move(sparse)) {}

SavedArea SavedArea::save(const GridCells& cells, const QRect& rect) {
    return *saveWithin(cells, rect, std::numeric_limits<std::size_t>::max());
}

std::optional<SavedArea> SavedArea::saveWithin(const GridCells& cells, const QRect& rect,
                                               std::size_t most) {
    const std::size_t dense = denseBytes(rect);
    const auto* integers = dynamic_cast<const IntegerCells*>(&cells);
    // What fits densely anyway and begins with weights is kept densely.
    if (integers && !(dense <= most && mostlyWeights(*integers, rect))) {
        // Sparsely while that takes less than densely and no more than most: the
        // values may take what the odd texts leave.
        const std::size_t limit = std::min(dense, most);
        const std::size_t texts = kOwnBytes + sizeof(SparseCells) + integers->oddTextBytesIn(rect);
        if (texts <= limit) {
            std::optional<SparseCells> sparse =
                integers->nonZeroCellsIn(rect, (limit - texts) / sizeof(SparseCells::Value));
            if (sparse && kOwnBytes + sparse->bytes() <= most)
                return SavedArea(rect, std::move(*sparse));
        }
    }
    // The values alone take more: the block is not even read.
    if (dense > most) return std::nullopt;
    SavedArea block(cells.saveBlock(rect));
    if (block.bytes() > most) return std::nullopt;
    return block;
}

std::size_t SavedArea::bytes() const {
    return kOwnBytes + (dense_ ? dense_->bytes() : sparse_->bytes());
}

void SavedArea::restore(GridCells& cells) const {
    if (dense_) {
        cells.restoreBlock(*dense_);
        return;
    }
    IntegerCells& integers = AsIntegerCells(cells);
    integers.fill(rect_, u"0");
    integers.restoreCells(*sparse_);
}
