#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "analysis/Connectivity.h"
#include "analysis/NodeTable.h"
#include "analysis/Paths.h"
#include "document/GridCells.h"

class AnalysisGraphTaker;
struct AnalysisResults;
class AnalysisRunner;
class NodeTableModel;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;
class QTimer;
class StringGrid;
class TakenGraph;

// The tab "Analyse" of the window "Graph": the shortest path between two nodes
// ("Weg"), the components and the minimum spanning forest ("Zusammenhang"), and
// one row of measures per node ("Knotentabelle").
//
// Results belong to the graph as it was computed: an edit marks them "veraltet" at
// once; degrees, strengths and components come again by themselves shortly after,
// the rest with "Neu berechnen" (F5). Every computation runs beside the GUI
// thread, one that takes longer than half a second with its progress and
// "Abbrechen".
class AnalysisView : public QWidget, private GridCellsObserver {
    Q_OBJECT
public:
    // grid holds IntegerCells and outlives the view.
    AnalysisView(StringGrid& grid, QWidget* parent);
    ~AnalysisView() override;

    // "Neu berechnen": everything, the measures included.
    void recompute();
    // "Kürzester Weg" between the fields "Von" and "Nach".
    void findPath();
    bool isStale() const { return stale_; }
    bool isBusy() const;
    const NodeTable* table() const { return table_.get(); }

    // An edit waits this long for the next one before the cheap results are computed
    // again (some 10 ms at 10^6 edges, after taking the graph in slices of a few
    // milliseconds, some 50 ms in all at 9999 nodes), so that they are there within
    // 0.2 s.
    static constexpr int kCheapDelayMs = 100;
    // A computation taking longer shows its progress.
    static constexpr int kProgressAfterMs = 500;

signals:
    // A computation ended and none is running.
    void settled();
    // The cells of a path or spanning forest (grid coordinates) were marked in the grid.
    void cellsMarked(const std::vector<QPoint>& cells);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void cellsChanged(const CellsChange& change) override;
    void computeCheap();
    // use gets the graph as it is once taken, on the GUI thread.
    void withGraph(std::function<void(std::shared_ptr<const TakenGraph>)> use);
    void showStatus();
    void showProgress();
    void showResults(const AnalysisResults& results);
    // Marks the cells (row node, column node, from 0) of a path or forest in the grid.
    void selectCells(const std::vector<std::pair<int, int>>& cells);
    void copyTableSelection();
    void exportTable();
    void goToNodeOfRow(const QModelIndex& index);

    StringGrid& grid_;
    AnalysisGraphTaker* taker_ = nullptr;
    std::unique_ptr<AnalysisRunner> cheap_;  // degrees, strengths, components
    std::unique_ptr<AnalysisRunner> path_;
    std::unique_ptr<AnalysisRunner> full_;  // all of it, the measures included
    QTimer* cheapTimer_ = nullptr;
    QTimer* progressTimer_ = nullptr;
    qint64 fullStarted_ = 0;
    bool stale_ = true;
    bool cheapStale_ = true;

    QLabel* status_ = nullptr;
    QPushButton* recompute_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* cancel_ = nullptr;

    QLineEdit* from_ = nullptr;
    QLineEdit* to_ = nullptr;
    QComboBox* lengths_ = nullptr;
    QPushButton* findPath_ = nullptr;
    QPlainTextEdit* pathResult_ = nullptr;
    std::vector<std::pair<int, int>> pathCells_;  // (row node, column node) from 0

    QPlainTextEdit* connectivity_ = nullptr;
    QPushButton* markForest_ = nullptr;
    std::vector<std::pair<int, int>> forestCells_;

    std::shared_ptr<NodeTable> table_;
    NodeTableModel* model_ = nullptr;
    QSortFilterProxyModel* sorted_ = nullptr;
    QTableView* tableView_ = nullptr;
    QPushButton* export_ = nullptr;
};
