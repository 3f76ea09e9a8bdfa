/*
 * Judges a journal file and, when it holds a committed batch, plays it back into the bound matrix
 * grid. RestoreJournal() reads the file twice: the first pass, without a sink, finds where the
 * last Commit ends, and the second feeds GridReplay up to that point. So the grid stays untouched
 * until the result is known to be Restored. GridReplay writes without notifying, and finish() must
 * follow the last record to refresh the names and send the notifications.
 */
#include "recovery/JournalRestore.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "document/CodePage1252.h"
#include "document/GraphDocument.h"
#include "document/IntegerCells.h"
#include "document/MatrixProcedures.h"
#include "recovery/JournalFormat.h"
#include "textfiles/FileErrors.h"
#include "textfiles/FileSystem.h"

namespace {

class FileInput : public JournalInput {
public:
    // path_ is declared before fd_, so it is already set when the file is opened; the parameter
    // has been moved from by then.
    explicit FileInput(std::string path) : path_(std::move(path)), fd_(OpenRegularFile(path_)) {}
    ~FileInput() override { ActiveFileSystem().close(fd_); }
    FileInput(const FileInput&) = delete;
    FileInput& operator=(const FileInput&) = delete;
    std::size_t read(char* buffer, std::size_t size) override {
        for (;;) {
            const ssize_t got = ActiveFileSystem().read(fd_, buffer, size);
            if (got >= 0) return std::size_t(got);
            if (errno != EINTR) ThrowFileError(errno, path_);
        }
    }

private:
    std::string path_;
    int fd_;
};

// Writes the records into the bound matrix grid.
class GridReplay : public JournalSink {
public:
    void size(int nodes) override {
        MatrixInitialisieren(nodes);
        nodes_ = nodes;
    }
    void fixed(std::vector<QString> texts) override {
        // text moves on without a bounds check, so the loops must take the texts in the journal's
        // order and number: whole rows above first, then the left columns of the rows below.
        IntegerCells& cells = BoundMatrixGrid();
        auto text = texts.begin();
        for (int row = 0; row < cells.fixedRows(); ++row)
            for (int col = 0; col < cells.colCount(); ++col)
                cells.setTextQuietly(col, row, *text++);
        for (int row = cells.fixedRows(); row < cells.rowCount(); ++row)
            for (int col = 0; col < cells.fixedCols(); ++col)
                cells.setTextQuietly(col, row, *text++);
    }
    void tile(const TileCells& tile) override {
        IntegerCells& cells = BoundMatrixGrid();
        const int col0 = tile.tileCol * kJournalTile;
        const int row0 = tile.tileRow * kJournalTile;
        const QRect rect(col0 + cells.fixedCols(), row0 + cells.fixedRows(), tile.width,
                         tile.height);
        // The texts an earlier record of the tile left go first.
        if (cells.oddTextCount() > 0)
            for (const auto& [index, text] : cells.oddTextsOf(rect))
                cells.setTextQuietly(int(index % std::size_t(nodes_)) + cells.fixedCols(),
                                     int(index / std::size_t(nodes_)) + cells.fixedRows(),
                                     QStringLiteral("0"));
        // The values lie nodes_ to a row: with 100 nodes, tile column 1 of tile row 0 starts at
        // column 64, and its row 2 fills values 264 to 299.
        int32_t* values = cells.values();
        for (int r = 0; r < tile.height; ++r)
            std::copy_n(tile.values.begin() + std::ptrdiff_t(r) * tile.width, tile.width,
                        values + std::size_t(row0 + r) * std::size_t(nodes_) + std::size_t(col0));
        // These indexes count within the tile, tile.width to a row, while those from oddTextsOf()
        // count across the grid. The texts go last, after the values are copied.
        for (const auto& [index, text] : tile.texts)
            cells.setTextQuietly(rect.left() + int(index) % tile.width,
                                 rect.top() + int(index) / tile.width, text);
    }
    void mode(bool undirected) override { undirected_ = undirected; }

    void finish() {
        IntegerCells& cells = BoundMatrixGrid();
        for (int k = 0; k < nodes_; ++k)
            Knotennamen[std::size_t(k)] = ToCodePage(cells.text(0, k + cells.fixedRows()));
        FillNamesList();
        cells.notifyFixedChanged();
        cells.notifyValuesChanged();
    }
    bool undirected_ = false;

private:
    int nodes_ = 0;
};

JournalRestore inspect(const std::string& path, JournalScan& scan) {
    FileInput input(path);
    scan = ScanJournal(input);
    JournalRestore restore;
    restore.damaged = scan.damaged;
    restore.time = scan.lastCommitTime;
    // Without a Commit there is nothing to restore, and damage then makes the journal Unreadable.
    // With one it counts as Restored even if damaged, since the replay ends at the last Commit.
    if (!scan.headerValid || (scan.commits == 0 && scan.damaged))
        restore.result = JournalRestore::Result::Unreadable;
    else if (scan.commits == 0)
        restore.result = JournalRestore::Result::Nothing;
    else
        restore.result = JournalRestore::Result::Restored;
    return restore;
}

}  // namespace

JournalRestore InspectJournal(const std::string& path) {
    JournalScan scan;
    return inspect(path, scan);
}

JournalRestore RestoreJournal(const std::string& path) {
    JournalScan scan;
    JournalRestore restore = inspect(path, scan);
    if (restore.result != JournalRestore::Result::Restored) return restore;
    GridReplay replay;
    // A fresh input, because the one in inspect() has been consumed and closed.
    FileInput input(path);
    ScanJournal(input, &replay, scan.committedBytes);
    replay.finish();
    restore.undirected = replay.undirected_;
    return restore;
}
