/*
 * Tracks which square tiles of the grid differ from the journal and hands copies of them to the
 * writer in short time slices. cellsChanged() and setUndirected() only set marks and start a
 * timer; tick() does the copying and commits once no mark is left. The log and the checkpoint each
 * have their own marks, and a change during a checkpoint goes to both. After a writer failure
 * nothing is copied until the retry timer restarts the journal and marks the state again.
 * knownZero_ lets a full state leave out tiles last copied as empty.
 */
#include "recovery/RecoveryJournal.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <algorithm>
#include <utility>

#include "document/Errors.h"
#include "document/IntegerCells.h"
#include "textfiles/FileErrors.h"

void RecoveryJournal::Stream::markAll(std::size_t tiles) {
    dirty.assign(tiles, 1);
    dirtyCount = tiles;
    cursor = 0;
    sizeDirty = fixedDirty = modeDirty = true;
}

// For a journal that starts empty: a tile without a record stands for zeros. With 9 tiles of which
// 6 are known to be zero, 3 stay marked.
void RecoveryJournal::Stream::markAllBut(const std::vector<uint8_t>& zero) {
    markAll(zero.size());
    for (std::size_t tile = 0; tile < zero.size(); ++tile) {
        if (zero[tile]) {
            dirty[tile] = 0;
            --dirtyCount;
        }
    }
}

RecoveryJournal::RecoveryJournal(IntegerCells& cells, std::string path, JournalOwner owner)
    : RecoveryJournal(cells, std::move(path), std::move(owner), Limits()) {}

RecoveryJournal::RecoveryJournal(IntegerCells& cells, std::string path, JournalOwner owner,
                                 Limits limits)
    : cells_(cells),
      path_(std::move(path)),
      limits_(limits),
      writer_(std::make_unique<JournalWriter>(path_, std::move(owner))) {
    nodes_ = cells_.valueCols();
    tilesAlong_ = TilesAlong(nodes_);
    // Zero here means not known to be empty, so even an empty grid has its tiles looked at once.
    // No file is begun yet; that waits for journalAll() or the first change.
    knownZero_.assign(std::size_t(tilesAlong_) * std::size_t(tilesAlong_), 0);
    log_.active = true;
    log_.markAll(std::size_t(tilesAlong_) * std::size_t(tilesAlong_));
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] { turn_.request(); });
    retry_.setSingleShot(true);
    connect(&retry_, &QTimer::timeout, this, [this] {
        failing_ = false;
        writer_->restart();
        // The writer dropped what came after the failure, so single marks are no longer enough and
        // the whole state goes out again.
        log_.markAllBut(knownZero_);
        log_.uncommitted = true;
        checkpoint_.active = false;
        turn_.request();
    });
    cells_.addObserver(this);
}

RecoveryJournal::~RecoveryJournal() {
    // The observer is gone first, so no change can reach a writer that has finished.
    cells_.removeObserver(this);
    writer_->finishAndRemove();
}

void RecoveryJournal::setUndirected(bool on) {
    if (on == undirected_) return;
    undirected_ = on;
    log_.modeDirty = true;
    checkpoint_.modeDirty = true;
    changed();
}

void RecoveryJournal::journalAll(const std::string& replacedJournal) {
    started_ = true;
    writer_->restart();
    log_.markAllBut(knownZero_);
    log_.uncommitted = true;
    checkpoint_.active = false;
    // The journal it came from goes once the first commit holds the same.
    replacedJournal_ = replacedJournal;
    turn_.request();
}

void RecoveryJournal::cellsChanged(const CellsChange& change) {
    const auto both = [this](const std::function<void(Stream&)>& mark) {
        mark(log_);
        // An inactive checkpoint needs no marks, as it gets a full set when it begins.
        if (checkpoint_.active) mark(checkpoint_);
    };
    switch (change.kind) {
        case CellsChange::Kind::Resized:
            nodes_ = cells_.valueCols();
            tilesAlong_ = TilesAlong(nodes_);
            // A new node count can change the tile numbering, so the old marks and zero flags no
            // longer mean anything.
            knownZero_.assign(std::size_t(tilesAlong_) * std::size_t(tilesAlong_), 0);
            both([this](Stream& s) {
                s.markAll(std::size_t(tilesAlong_) * std::size_t(tilesAlong_));
            });
            break;
        case CellsChange::Kind::Fixed:
            both([](Stream& s) { s.fixedDirty = true; });
            break;
        case CellsChange::Kind::Cell:
        case CellsChange::Kind::Block: {
            // Clipped to the values, since a change may also cover fixed cells. The divisions then
            // give tile numbers: value columns kJournalTile - 1 to kJournalTile touch tile columns
            // 0 and 1.
            const QRect area = change.area & cells_.valueArea();
            if (area.isEmpty() || nodes_ == 0) break;
            const int left = (area.left() - cells_.fixedCols()) / kJournalTile;
            const int right = (area.right() - cells_.fixedCols()) / kJournalTile;
            const int top = (area.top() - cells_.fixedRows()) / kJournalTile;
            const int bottom = (area.bottom() - cells_.fixedRows()) / kJournalTile;
            both([&](Stream& s) {
                for (int ty = top; ty <= bottom; ++ty)
                    for (int tx = left; tx <= right; ++tx)
                        s.mark(std::size_t(ty) * std::size_t(tilesAlong_) + std::size_t(tx));
            });
            // A stale flag here would make the next full marking skip a tile that now holds
            // something.
            for (int ty = top; ty <= bottom; ++ty)
                std::fill_n(knownZero_.begin() + std::ptrdiff_t(ty) * tilesAlong_ + left,
                            right - left + 1, 0);
            break;
        }
    }
    changed();
}

void RecoveryJournal::changed() {
    if (!started_) {
        started_ = true;
        writer_->restart();
    }
    log_.uncommitted = true;
    if (checkpoint_.active) checkpoint_.uncommitted = true;
    // The marks are kept in either case: the requested turn or the retry will pick them up.
    if (failing_ || turn_.requested()) return;
    // A running timer is not pushed back by further changes, so steady typing cannot put off the
    // copy; only a longer wait, such as the look at the writer, is shortened.
    if (!timer_.isActive() || timer_.remainingTime() > limits_.delayMilliseconds)
        timer_.start(limits_.delayMilliseconds);
}

bool RecoveryJournal::busy() const {
    return log_.uncommitted || checkpoint_.active;
}

void RecoveryJournal::copyMarked() {
    while (!failing_ && started_ && busy()) tick();
}

void RecoveryJournal::flush() {
    copyMarked();
    writer_->drain();
    // The drain may itself have run into a failure, which is noticed here and not at the next
    // tick.
    checkFailure();
}

void RecoveryJournal::tick() {
    checkFailure();
    if (failing_ || !started_ || nodes_ < 1) return;
    QElapsedTimer clock;
    clock.start();
    writer_->hold();
    // Runs on every way out below, so what was held always reaches the writer's queue.
    const auto measured = qScopeGuard([&] {
        writer_->release();
        longestSlice_ = std::max(longestSlice_, clock.nsecsElapsed());
    });
    const qint64 slice = qint64(limits_.sliceMicroseconds) * 1000;
    bool backedUp = false;
    const auto sliceLeft = [&] {
        // Remembers why the slice ended: a full queue calls for a pause, used-up time only for
        // another turn.
        backedUp = writer_->pendingBytes() >= limits_.pendingBytes;
        return !backedUp && clock.nsecsElapsed() < slice;
    };
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    bool committed = false;
    const bool logDone = copy(log_, sliceLeft);
    // Commits only with no tile left to copy, so a commit never covers half a change. A tick
    // without changes writes no empty commit.
    if (logDone && log_.uncommitted) {
        writer_->commit(log_.id, ++log_.batch, now);
        log_.uncommitted = false;
        committed = true;
        // Queued behind the commit, so the older journal outlives the moment this one holds the
        // state. The exchange hands the path over once.
        if (!replacedJournal_.empty())
            writer_->removeWhenDurable(std::exchange(replacedJournal_, {}));
    }
    bool checkpointDone = true;
    if (checkpoint_.active) {
        // The checkpoint gets what the log left of the slice and has its own limit on waiting
        // bytes.
        checkpointDone = copy(checkpoint_, [&] {
            if (writer_->pendingBytes() >= limits_.checkpointPendingBytes) backedUp = true;
            return !backedUp && sliceLeft();
        });
        if (checkpointDone) {
            writer_->commit(checkpoint_.id, ++checkpoint_.batch, now);
            checkpoint_.active = false;
            checkpoint_.uncommitted = false;
        }
    }
    if (!logDone || !checkpointDone) {
        // Between events, so that typing goes on meanwhile; a little later when the
        // writer has enough to do.
        if (backedUp)
            timer_.start(5);
        else
            turn_.request();
        return;
    }
    if (!writer_->checkpointRunning() && writer_->commits() > 0 &&
        writer_->fileBytes() > 2 * writer_->baseBytes() + limits_.growthBytes) {
        writer_->beginCheckpoint();
        checkpoint_.active = true;
        checkpoint_.uncommitted = true;
        checkpoint_.markAllBut(knownZero_);
        turn_.request();
        return;
    }
    // A look at the writer once the commit should be durable, for its failures.
    if (committed) timer_.start(1500);
}

bool RecoveryJournal::copy(Stream& stream, const std::function<bool()>& sliceLeft) {
    // The size goes first because the tile numbers and the widths at the edge depend on the node
    // count.
    if (stream.sizeDirty) {
        writer_->size(stream.id, nodes_);
        stream.sizeDirty = false;
    }
    if (stream.fixedDirty) {
        writer_->fixed(stream.id, fixedTexts());
        stream.fixedDirty = false;
    }
    if (stream.modeDirty) {
        writer_->mode(stream.id, undirected_);
        stream.modeDirty = false;
    }
    const std::size_t tiles = stream.dirty.size();
    while (stream.dirtyCount > 0) {
        // The remaining marks and the cursor stay, so the next slice goes on from here.
        if (!sliceLeft()) return false;
        while (!stream.dirty[stream.cursor]) stream.cursor = (stream.cursor + 1) % tiles;
        // A later change to this tile marks it again, and the newer copy follows in the same
        // stream.
        stream.dirty[stream.cursor] = 0;
        --stream.dirtyCount;
        writer_->tile(stream.id, copyTile(stream.cursor));
    }
    return true;
}

TileCells RecoveryJournal::copyTile(std::size_t tile) {
    TileCells cells;
    // With 3 tiles along, tile 5 is column 2, row 1. If nodes_ is 2 * kJournalTile + 5, it is 5
    // wide and kJournalTile high.
    cells.tileCol = int(tile % std::size_t(tilesAlong_));
    cells.tileRow = int(tile / std::size_t(tilesAlong_));
    const int col0 = cells.tileCol * kJournalTile;
    const int row0 = cells.tileRow * kJournalTile;
    cells.width = std::min(kJournalTile, nodes_ - col0);
    cells.height = std::min(kJournalTile, nodes_ - row0);
    cells.values = writer_->valueBuffer();
    cells.values.reserve(std::size_t(cells.width) * std::size_t(cells.height));
    const int32_t* values = std::as_const(cells_).values();
    for (int r = 0; r < cells.height; ++r) {
        const int32_t* row =
            values + std::size_t(row0 + r) * std::size_t(nodes_) + std::size_t(col0);
        cells.values.insert(cells.values.end(), row, row + cells.width);
    }
    if (cells_.oddTextCount() > 0) {
        const QRect rect(col0 + cells_.fixedCols(), row0 + cells_.fixedRows(), cells.width,
                         cells.height);
        for (auto& [index, text] : cells_.oddTextsOf(rect)) {
            const int r = int(index / std::size_t(nodes_)) - row0;
            const int c = int(index % std::size_t(nodes_)) - col0;
            // The grid-wide index becomes one within the tile: row 1, column 2 of a tile 5 wide
            // gives 7.
            cells.texts.emplace_back(uint32_t(r * cells.width + c), std::move(text));
        }
        std::sort(cells.texts.begin(), cells.texts.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
    }
    // Texts count as content, so a tile of zero values with a text in it is not taken for empty.
    knownZero_[tile] = cells.texts.empty() && std::all_of(cells.values.begin(), cells.values.end(),
                                                          [](int32_t v) { return v == 0; });
    return cells;
}

// Fixed rows over their full width, then the fixed columns of the other rows, so the corner comes
// once. One fixed row, one fixed column and 3 nodes give 4 + 3 = 7 texts.
std::vector<QString> RecoveryJournal::fixedTexts() const {
    std::vector<QString> texts;
    texts.reserve(FixedTextCount(nodes_));
    for (int row = 0; row < cells_.fixedRows(); ++row)
        for (int col = 0; col < cells_.colCount(); ++col) texts.push_back(cells_.text(col, row));
    for (int row = cells_.fixedRows(); row < cells_.rowCount(); ++row)
        for (int col = 0; col < cells_.fixedCols(); ++col) texts.push_back(cells_.text(col, row));
    return texts;
}

void RecoveryJournal::checkFailure() {
    const unsigned failures = writer_->failures();
    // Compares counts, so several failures between two looks are handled as one.
    if (failures == failuresSeen_) return;
    failuresSeen_ = failures;
    // Said again only when some commit got through since the last time.
    const bool say = !announced_ || writer_->commits() != commitsAtFailure_;
    commitsAtFailure_ = writer_->commits();
    failing_ = true;
    timer_.stop();
    turn_.cancel();
    retry_.start(limits_.retryMilliseconds);
    // Last: the message's box runs the event loop.
    if (say) {
        announced_ = true;
        if (onUnprotected) onUnprotected(JournalErrorText(writer_->lastError()));
    }
}

// Borrows the wording of the file errors by throwing one and catching it; no file is touched.
QString JournalErrorText(int error) {
    try {
        ThrowFileError(error, JournalFolder() + "/journal");
    } catch (const EInOutError& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}
