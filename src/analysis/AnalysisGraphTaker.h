#pragma once

#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "analysis/AnalysisGraph.h"
#include "document/GridCells.h"

// A graph taken from the matrix grid, kept as its rows until a computation first
// asks for it: joining them copies every edge, which is done off the GUI thread.
class TakenGraph {
public:
    TakenGraph(int nodes, std::vector<QString> names, std::vector<GraphRows> rows);

    int nodes() const { return nodes_; }
    const std::vector<QString>& names() const { return names_; }
    // The graph, joined the first time it is asked for; from any thread.
    const AnalysisGraph& graph() const;

private:
    const int nodes_;
    const std::vector<QString> names_;
    mutable std::once_flag joined_;
    mutable std::vector<GraphRows> rows_;
    mutable AnalysisGraph graph_;
};

// Takes the graph of the matrix grid on the GUI thread a few milliseconds at a
// time between events, so that reading a 9999-node grid (400 MB of cells) never
// holds up typing. Each slice reads bands of rows on the worker pool until its
// time is up. An edit meanwhile marks the bands of its rows to be read again, and
// the graph is ready once no band is marked: it is the grid as it was at that
// moment, every edit before included. A resize starts the take anew; the names are
// read at the end.
//
// A request while a take runs waits for that take. A request with no edit since
// the last take gets its graph again, as long as some computation still holds it.
class AnalysisGraphTaker : public QObject, private GridCellsObserver {
    Q_OBJECT
public:
    using Ready = std::function<void(std::shared_ptr<const TakenGraph>)>;

    struct Limits {
        int sliceMicroseconds = 4000;  // GUI time a slice may take, and one band more
        int bandRows = 0;              // rows per band; 0 for a quarter of GraphRowsBand()
    };

    // cells must outlive the taker.
    explicit AnalysisGraphTaker(IntegerCells& cells, QObject* parent = nullptr);
    AnalysisGraphTaker(IntegerCells& cells, Limits limits, QObject* parent = nullptr);
    ~AnalysisGraphTaker() override;

    // ready is called on this thread with the graph once it is taken.
    void take(Ready ready);
    bool busy() const { return !waiting_.empty(); }
    // One slice now, as the event loop would run it next; for tests.
    void runSlice() { slice(); }
    // The longest the GUI thread spent in one slice.
    qint64 longestSliceNanoseconds() const { return longestSlice_; }

private:
    void cellsChanged(const CellsChange& change) override;
    void restart();
    void slice();
    void finish();

    IntegerCells& cells_;
    const Limits limits_;
    QTimer timer_;
    std::vector<Ready> waiting_;
    std::weak_ptr<const TakenGraph> last_;
    int nodes_ = -1;  // of the bands; -1 before the first slice of a take
    int bandRows_ = 1;
    std::vector<GraphRows> bands_;
    std::vector<uint8_t> marked_;  // per band, to be read (again)
    std::size_t markedCount_ = 0;
    qint64 longestSlice_ = 0;
};
