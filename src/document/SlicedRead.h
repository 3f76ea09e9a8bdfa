#pragma once

#include <QObject>
#include <cstdint>
#include <vector>

#include "document/GridCells.h"
#include "document/SliceTurn.h"

class IntegerCells;

// Reads the values of the matrix grid on the GUI thread a few milliseconds at a
// time between events, so that going through a 9999-node grid (400 MB of cells)
// never holds up typing. A read goes through the grid in bands; each slice (a
// SliceTurn) reads bands on the worker pool until its time is up, the first
// whatever the time, so that every slice gets on. An edit meanwhile marks the
// bands it touched to be read again, and the read ends once no band is marked:
// with the grid as it was at that moment, every edit before included. It ends on
// a turn of its own when the slice that read the last bands used up its time. A
// resize starts the read anew.
//
// A subclass says what a band is and what reading it does.
class SlicedRead : public QObject, private GridCellsObserver {
    Q_OBJECT
public:
    struct Limits {
        int sliceMicroseconds = 3000;  // GUI time a slice may take, and one band more
        int bandRows = 0;              // rows per band; 0 for the read's own choice
    };

    ~SlicedRead() override;

    bool reading() const { return reading_; }
    // Ends the read under way with nothing more read; endRead() is not called.
    void stopRead();
    // Reads what is left now, holding up the GUI thread until the read ends.
    void finishNow() {
        while (reading_) slice(false);
    }
    // One slice now, as the event loop would run it next, but ending the read at
    // once when it leaves nothing to read: for a small change, and for tests.
    void runSlice() { slice(false); }
    // The longest the GUI thread spent in one slice.
    qint64 longestSliceNanoseconds() const { return longestSlice_; }

protected:
    // cells must outlive the read.
    SlicedRead(IntegerCells& cells, Limits limits, QObject* parent);
    const Limits& limits() const { return limits_; }

    // Starts a read; nothing while one runs.
    void startRead();

    // A read starts, or starts again after a resize, over nodes x nodes values
    // (nodes 0 for a grid that is not square); returns how many bands it has.
    virtual std::size_t beginRead(int nodes) = 0;
    // Whether a read that starts reads band; every band unless told otherwise.
    virtual bool startsWith(std::size_t band) const {
        (void)band;
        return true;
    }
    // Reads band from the grid's values; on the worker pool, bands side by side.
    virtual void readBand(const int32_t* values, std::size_t band) = 0;
    // The value cells of area (from 0, within the nodes) changed during the read:
    // markBand() what is to be read again.
    virtual void areaChanged(const QRect& area) = 0;
    // Every band is read: on the GUI thread, with the grid as it is now. A new read
    // may start from here.
    virtual void endRead() = 0;
    // Any change of the grid, during a read or not, before areaChanged().
    virtual void changed(const CellsChange& change) { (void)change; }

    void markBand(std::size_t band);

    IntegerCells& cells_;

private:
    void cellsChanged(const CellsChange& change) override;
    // On a turn of the event loop, or called at once.
    void slice(bool onTurn);

    const Limits limits_;
    SliceTurn turn_;
    bool reading_ = false;
    int nodes_ = -1;               // of the bands; -1 before the first slice of a read
    std::vector<uint8_t> marked_;  // per band, to be read (again)
    std::size_t markedCount_ = 0;
    qint64 longestSlice_ = 0;
};
