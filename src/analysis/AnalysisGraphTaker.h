#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "analysis/AnalysisGraph.h"
#include "document/SlicedRead.h"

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

// Takes the graph of the matrix grid in slices (see SlicedRead): a band is rows
// of the graph, and the names are read at the end.
//
// A request while a take runs waits for that take. A request with no edit since
// the last take gets its graph again, as long as some computation still holds it.
class AnalysisGraphTaker : public SlicedRead {
    Q_OBJECT
public:
    using Ready = std::function<void(std::shared_ptr<const TakenGraph>)>;

    // cells must outlive the taker. Bands of limits.bandRows 0 are a quarter of
    // GraphRowsBand().
    explicit AnalysisGraphTaker(IntegerCells& cells, QObject* parent = nullptr);
    AnalysisGraphTaker(IntegerCells& cells, Limits limits, QObject* parent = nullptr);

    // ready is called on this thread with the graph once it is taken.
    void take(Ready ready);
    bool busy() const { return reading(); }

private:
    std::size_t beginRead(int nodes) override;
    void readBand(const int32_t* values, std::size_t band) override;
    void areaChanged(const QRect& area) override;
    void endRead() override;
    void changed(const CellsChange&) override { last_.reset(); }

    std::vector<Ready> waiting_;
    std::weak_ptr<const TakenGraph> last_;
    int nodes_ = 0;
    int bandRows_ = 1;
    std::vector<GraphRows> bands_;
};
