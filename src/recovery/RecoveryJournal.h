#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/GridCells.h"
#include "document/SliceTurn.h"
#include "recovery/JournalWriter.h"

class IntegerCells;

// Keeps the matrix grid recoverable while the program runs. It watches the cell
// store: a notice marks the 64 x 64 tiles of the area that changed, and the fixed
// texts, the node count and the undirected mode as needed. Shortly after (at most
// a tenth of a second), the GUI thread copies what is marked, a few milliseconds
// of tiles at a time between events (a SliceTurn), and hands the copies to the writer's thread;
// a batch is committed once nothing is marked any more, so a commit is the grid as
// it was at that moment. A cell written after its tile was copied marks the tile
// again. Copies in flight are bounded, so a 9999-node grid never needs a second
// grid's memory.
//
// When the journal has grown to twice its base (the whole state as written last)
// and more, a checkpoint writes the whole state anew into a second file in the
// same way, beside the log, and takes the journal's place when committed.
//
// The journal file is made at the first change. A regular end (the destructor)
// removes it; a crash or a kill leaves it for the next start.
class RecoveryJournal : public QObject, private GridCellsObserver {
    Q_OBJECT
public:
    struct Limits {
        std::size_t pendingBytes = std::size_t(16) << 20;  // copies in flight
        // A checkpoint's copies wait only while less than this is in flight, so that
        // the log's records, which queue behind them, are never held up for long.
        std::size_t checkpointPendingBytes = std::size_t(2) << 20;
        uint64_t growthBytes = uint64_t(16) << 20;  // a checkpoint after 2 x base + this
        int sliceMicroseconds = 2000;               // GUI time a slice may take
        int delayMilliseconds = 50;                 // from a change to its copy
        int retryMilliseconds = 5000;               // after a failure
    };

    // Journals cells, which must outlive it, into path.
    RecoveryJournal(IntegerCells& cells, std::string path, JournalOwner owner);
    RecoveryJournal(IntegerCells& cells, std::string path, JournalOwner owner, Limits limits);
    ~RecoveryJournal() override;

    const std::string& path() const { return path_; }

    // Undirected editing went on or off.
    void setUndirected(bool on);
    // The whole state into the journal now, as after a restore; then, once durable,
    // the journal it came from goes.
    void journalAll(const std::string& replacedJournal = {});

    // Told once when the journal cannot be written, with the reason; again only
    // after it could be written in between.
    std::function<void(const QString& reason)> onUnprotected;

    // Copies everything marked, as the slices would; then also waits until it is
    // written and durable. For tests and benchmarks.
    void copyMarked();
    void flush();
    // Whether anything is marked and not yet copied.
    bool busy() const;
    const JournalWriter& writer() const { return *writer_; }
    // The longest the GUI thread spent in one slice.
    qint64 longestSliceNanoseconds() const { return longestSlice_; }

private:
    struct Stream {
        explicit Stream(JournalWriter::Stream stream) : id(stream) {}
        JournalWriter::Stream id;
        bool active = false;
        bool sizeDirty = false;
        bool fixedDirty = false;
        bool modeDirty = false;
        bool uncommitted = false;
        std::vector<uint8_t> dirty;  // per tile
        std::size_t dirtyCount = 0;
        std::size_t cursor = 0;
        uint64_t batch = 0;
        void markAll(std::size_t tiles);
        // Every tile but those known to be 0, which a Size record clears anyway.
        void markAllBut(const std::vector<uint8_t>& zero);
        void mark(std::size_t tile) {
            if (!dirty[tile]) {
                dirty[tile] = 1;
                ++dirtyCount;
            }
        }
    };

    void cellsChanged(const CellsChange& change) override;
    void changed();
    void tick();
    // Copies of stream's marks until the slice ends; whether it has all been copied.
    bool copy(Stream& stream, const std::function<bool()>& sliceLeft);
    TileCells copyTile(std::size_t tile);
    std::vector<QString> fixedTexts() const;
    void checkFailure();

    IntegerCells& cells_;
    const std::string path_;
    const Limits limits_;
    std::unique_ptr<JournalWriter> writer_;
    QTimer timer_;  // until the next slice is asked for
    SliceTurn turn_{[this] { tick(); }};
    QTimer retry_;
    Stream log_{JournalWriter::Stream::Log};
    Stream checkpoint_{JournalWriter::Stream::Checkpoint};
    int nodes_ = 0;
    int tilesAlong_ = 0;
    // Tiles whose every cell was 0 with no text when last copied, and unchanged since.
    std::vector<uint8_t> knownZero_;
    bool undirected_ = false;
    bool started_ = false;
    bool failing_ = false;
    bool announced_ = false;
    unsigned failuresSeen_ = 0;
    uint64_t commitsAtFailure_ = 0;
    std::string replacedJournal_;
    qint64 longestSlice_ = 0;
};

// The reason a journal could not be written, as the error box words it.
QString JournalErrorText(int error);
