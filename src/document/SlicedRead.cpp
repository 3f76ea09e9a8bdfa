/*
 * Carries a read from slice to slice. startRead() asks for a turn; slice() sets up the bands if
 * nodes_ is -1, reads marked ones on the worker pool and asks for another turn until no mark is
 * left. Edits between slices come in through cellsChanged() and set marks again.
 */
#include "document/SlicedRead.h"

#include <QElapsedTimer>
#include <algorithm>
#include <utility>

#include "document/IntegerCells.h"
#include "document/WorkerPool.h"

SlicedRead::SlicedRead(IntegerCells& cells, Limits limits, QObject* parent)
    : QObject(parent), cells_(cells), limits_(limits), turn_([this] { slice(true); }) {
    cells_.addObserver(this);
}

SlicedRead::~SlicedRead() {
    cells_.removeObserver(this);
}

void SlicedRead::startRead() {
    if (reading_) return;
    reading_ = true;
    nodes_ = -1;
    turn_.request();
}

void SlicedRead::stopRead() {
    reading_ = false;
    nodes_ = -1;
    marked_.clear();
    markedCount_ = 0;
    turn_.cancel();
}

void SlicedRead::markBand(std::size_t band) {
    // Counting a band twice would keep markedCount_ above zero with no mark left, and the read
    // would not end.
    if (marked_[band]) return;
    marked_[band] = 1;
    ++markedCount_;
}

void SlicedRead::cellsChanged(const CellsChange& change) {
    changed(change);
    // Tested after changed(), which may itself have started or even finished a read. Before the
    // first slice there are no bands to mark.
    if (!reading_ || nodes_ < 0) return;
    if (change.kind == CellsChange::Kind::Resized) {
        // The turn already asked for still comes, and its slice calls beginRead() with the new
        // size.
        nodes_ = -1;
        return;
    }
    if (change.kind == CellsChange::Kind::Fixed) return;
    const QRect area = change.area.translated(-cells_.fixedCols(), -cells_.fixedRows()) &
                       QRect(0, 0, nodes_, nodes_);
    if (!area.isEmpty()) areaChanged(area);
}

void SlicedRead::slice(bool onTurn) {
    if (!reading_) return;
    QElapsedTimer clock;
    clock.start();
    if (nodes_ < 0) {
        nodes_ = cells_.valueCols() == cells_.valueRows() ? cells_.valueCols() : 0;
        marked_.assign(beginRead(nodes_), 0);
        markedCount_ = 0;
        for (std::size_t band = 0; band < marked_.size(); ++band)
            if (startsWith(band)) markBand(band);
    }
    std::vector<std::size_t> todo;
    todo.reserve(markedCount_);
    for (std::size_t band = 0; band < marked_.size(); ++band)
        if (marked_[band]) todo.push_back(band);
    const qint64 budget = qint64(limits_.sliceMicroseconds) * 1000;
    std::vector<uint8_t> read(todo.size(), 0);
    const int32_t* values = std::as_const(cells_).values();
    WorkerPool::ForEach(todo.size(), [&](std::size_t k) {
        // A band skipped here keeps its mark for a later slice. Each task writes its own byte of
        // read, so no lock is needed; the marks are cleared after ForEach returns.
        if (k > 0 && clock.nsecsElapsed() >= budget) return;
        readBand(values, todo[k]);
        read[k] = 1;
    });
    for (std::size_t k = 0; k < todo.size(); ++k)
        if (read[k]) {
            marked_[todo[k]] = 0;
            --markedCount_;
        }
    // Between events, what ending does (taking a copy, telling the views) gets a
    // turn of its own after a slice that used up its time.
    if (markedCount_ == 0 && (!onTurn || todo.empty() || clock.nsecsElapsed() < budget / 2)) {
        // Reset before endRead(), so that a read started from there keeps its own state.
        reading_ = false;
        nodes_ = -1;
        marked_.clear();
        endRead();
    }
    longestSlice_ = std::max(longestSlice_, clock.nsecsElapsed());
    if (reading_) turn_.request();
}
