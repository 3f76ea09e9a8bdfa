/*
 * Shows the shortest path, the connectivity and the node table of the grid's graph, and tracks
 * whether they still match the cells. An edit arrives in cellsChanged, which marks the results
 * stale and, while the view is visible, restarts a short timer that leads to computeCheap;
 * recompute also works out the costly measures. Both take a graph through withGraph and hand a job
 * to a runner; the job computes into its own results and returns a function that puts them into
 * the widgets through showResults. The settled signal is emitted when no graph, job or timer is
 * pending any more.
 */
#include "forms/AnalysisView.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "analysis/AnalysisGraphTaker.h"
#include "analysis/AnalysisRunner.h"
#include "document/Errors.h"
#include "document/IntegerCells.h"
#include "document/NodeSearch.h"
#include "toolkit/FileDialog.h"
#include "toolkit/MessageBox.h"
#include "toolkit/StringGrid.h"

// The node table's rows for a QTableView, sorted through NodeTableSorter.
class NodeTableModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;
    // The reset makes the views and the sorter drop their indexes into the old table before its
    // rows are gone.
    void setTable(std::shared_ptr<const NodeTable> table) {
        beginResetModel();
        table_ = std::move(table);
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = {}) const override {
        // A valid parent means a child level, which a flat table does not have.
        return parent.isValid() || !table_ ? 0 : table_->rows();
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : NodeTable::ColumnCount;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!table_ || !index.isValid()) return {};
        if (role == Qt::DisplayRole) return table_->text(index.row(), index.column(), false);
        if (role == Qt::TextAlignmentRole && index.column() != NodeTable::Name)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return NodeTableHeader().value(section);
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    const NodeTable* table() const { return table_.get(); }

private:
    // Shared with the view and with running jobs, so a replaced table lives on until its last
    // reader is done.
    std::shared_ptr<const NodeTable> table_;
};

// What a computation finds: the node table, the connectivity and the spanning forest.
struct AnalysisResults {
    std::shared_ptr<NodeTable> table;
    // For each column the row with its widest text, so that showResults measures one cell per
    // column instead of all.
    std::vector<int> widestRows;
    QString connectivity;
    // Each edge appears twice, as (from, to) and (to, from), because a symmetric matrix holds it
    // in two cells.
    std::vector<std::pair<int, int>> forest;
    // True when the measures were copied from an earlier table and so may not fit the present
    // weights.
    bool measuresKept = false;
};

// Sorts the node table's rows by a column's numbers, the names by their text,
// read from the table itself: through QVariants, sorting 9999 rows anew after
// each computation took the GUI thread 6 to 12 ms.
class NodeTableSorter : public QSortFilterProxyModel {
public:
    NodeTableSorter(NodeTableModel* model, QObject* parent)
        : QSortFilterProxyModel(parent), model_(model) {
        setSourceModel(model);
    }

protected:
    // Both indexes belong to the source model, so their rows index the table directly. The table
    // is not null here, as a model without one has no rows to compare.
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override {
        const NodeTable* table = model_->table();
        const int column = left.column();
        if (column != NodeTable::Name)
            return table->number(left.row(), column) < table->number(right.row(), column);
        return QString::compare(table->names[std::size_t(left.row())],
                                table->names[std::size_t(right.row())], sortCaseSensitivity()) < 0;
    }

private:
    NodeTableModel* model_;
};

namespace {

QPushButton* button(const QString& caption, const char* name, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

QPlainTextEdit* resultText(const char* name, const QString& accessible, QWidget* parent) {
    auto* text = new QPlainTextEdit(parent);
    text->setObjectName(QString::fromLatin1(name));
    text->setReadOnly(true);
    text->setAccessibleName(accessible);
    return text;
}

// The measures of previous, when there are any, stay in the new table (marked
// stale) while the nodes are the same.
AnalysisResults cheapResults(const AnalysisGraph& graph, const NodeTable* previous) {
    AnalysisResults results;
    results.table = std::make_shared<NodeTable>(CheapNodeTable(graph));
    // The same number of rows is the test for the same nodes. Names and weights may differ, which
    // is why the copied measures count as stale.
    if (previous && previous->hasMeasures && previous->rows() == results.table->rows()) {
        NodeTable& fresh = *results.table;
        fresh.hasMeasures = true;
        fresh.closeness = previous->closeness;
        fresh.betweenness = previous->betweenness;
        fresh.pageRank = previous->pageRank;
        fresh.community = previous->community;
        results.measuresKept = true;
    }
    const Components weak = WeakComponents(graph);
    const Components strong = StrongComponents(graph);
    results.connectivity = ComponentsText(weak, strong);
    if (graph.symmetric()) {
        const SpanningForest forest = MinimumSpanningForest(graph);
        results.connectivity += u'\n' + SpanningForestText(graph, forest);
        for (const SpanningForest::Edge& edge : forest.edges) {
            // An edge between 2 and 5 marks the cells (2, 5) and (5, 2).
            results.forest.push_back({edge.from, edge.to});
            results.forest.push_back({edge.to, edge.from});
        }
    } else {
        results.connectivity +=
            QStringLiteral("\nMinimaler Spannbaum: nur für eine symmetrische Matrix");
    }
    return results;
}

}  // namespace

// The three runners are separate so that each kind of job has its own busy state and can be
// cancelled alone. The grid must outlive the view, which observes its cells until the destructor.
AnalysisView::AnalysisView(StringGrid& grid, QWidget* parent)
    : QWidget(parent),
      grid_(grid),
      taker_(new AnalysisGraphTaker(AsIntegerCells(grid.cells()), this)),
      cheap_(std::make_unique<AnalysisRunner>()),
      path_(std::make_unique<AnalysisRunner>()),
      full_(std::make_unique<AnalysisRunner>()) {
    setObjectName(QStringLiteral("Analysis"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);

    auto* top = new QHBoxLayout;
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("AnalysisStatus"));
    recompute_ = button(QStringLiteral("Neu berechnen"), "Recompute", this);
    recompute_->setToolTip(QStringLiteral("F5"));
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("AnalysisProgress"));
    cancel_ = button(QStringLiteral("Abbrechen"), "CancelAnalysis", this);
    top->addWidget(status_, 1);
    top->addWidget(progress_);
    top->addWidget(cancel_);
    top->addWidget(recompute_);
    layout->addLayout(top);
    progress_->hide();
    cancel_->hide();

    auto* parts = new QTabWidget(this);
    parts->setObjectName(QStringLiteral("AnalysisParts"));
    layout->addWidget(parts, 1);

    auto* way = new QWidget(parts);
    auto* wayLayout = new QVBoxLayout(way);
    auto* fields = new QFormLayout;
    from_ = new QLineEdit(way);
    from_->setObjectName(QStringLiteral("PathFrom"));
    to_ = new QLineEdit(way);
    to_->setObjectName(QStringLiteral("PathTo"));
    fields->addRow(QStringLiteral("Von"), from_);
    fields->addRow(QStringLiteral("Nach"), to_);
    lengths_ = new QComboBox(way);
    lengths_->setObjectName(QStringLiteral("PathLengths"));
    lengths_->addItems(
        {QStringLiteral("Gewichte als Längen"), QStringLiteral("Jede Kante zählt 1")});
    fields->addRow(QString(), lengths_);
    wayLayout->addLayout(fields);
    findPath_ = button(QStringLiteral("Kürzester Weg"), "FindPath", way);
    wayLayout->addWidget(findPath_, 0, Qt::AlignLeft);
    pathResult_ = resultText("PathResult", QStringLiteral("Kürzester Weg"), way);
    wayLayout->addWidget(pathResult_, 1);
    parts->addTab(way, QStringLiteral("Weg"));

    auto* connected = new QWidget(parts);
    auto* connectedLayout = new QVBoxLayout(connected);
    connectivity_ = resultText("Connectivity", QStringLiteral("Zusammenhang"), connected);
    connectedLayout->addWidget(connectivity_, 1);
    markForest_ = button(QStringLiteral("Spannbaum markieren"), "MarkForest", connected);
    connectedLayout->addWidget(markForest_, 0, Qt::AlignLeft);
    parts->addTab(connected, QStringLiteral("Zusammenhang"));

    auto* nodes = new QWidget(parts);
    auto* nodesLayout = new QVBoxLayout(nodes);
    model_ = new NodeTableModel(this);
    sorted_ = new NodeTableSorter(model_, this);
    tableView_ = new QTableView(nodes);
    tableView_->setObjectName(QStringLiteral("NodeTable"));
    tableView_->setModel(sorted_);
    tableView_->setSortingEnabled(true);
    // Turning sorting on sorts at once by the header's current column, so the order by node number
    // has to be set after it.
    tableView_->sortByColumn(NodeTable::Number, Qt::AscendingOrder);
    tableView_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableView_->verticalHeader()->hide();
    tableView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    nodesLayout->addWidget(tableView_, 1);
    export_ = button(QStringLiteral("Exportieren…"), "ExportNodeTable", nodes);
    nodesLayout->addWidget(export_, 0, Qt::AlignLeft);
    parts->addTab(nodes, QStringLiteral("Knotentabelle"));

    auto* copy = new QAction(tableView_);
    copy->setShortcut(QKeySequence::Copy);
    // Copy acts only while the table itself has the focus; the text fields keep their own copy
    // shortcut.
    copy->setShortcutContext(Qt::WidgetShortcut);
    connect(copy, &QAction::triggered, this, &AnalysisView::copyTableSelection);
    tableView_->addAction(copy);
    connect(tableView_, &QTableView::clicked, this, &AnalysisView::goToNodeOfRow);
    connect(export_, &QPushButton::clicked, this, &AnalysisView::exportTable);

    auto* refresh = new QAction(this);
    refresh->setShortcut(QKeySequence(Qt::Key_F5));
    // F5 works from any field inside the view, but not from the rest of the window.
    refresh->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(refresh, &QAction::triggered, this, &AnalysisView::recompute);
    addAction(refresh);
    connect(recompute_, &QPushButton::clicked, this, &AnalysisView::recompute);
    connect(cancel_, &QPushButton::clicked, this, [this] {
        // The cheap computation is not cancelled: it would leave the view stale with nothing to
        // start it again.
        full_->cancel();
        path_->cancel();
    });
    connect(findPath_, &QPushButton::clicked, this, &AnalysisView::findPath);
    connect(from_, &QLineEdit::returnPressed, this, &AnalysisView::findPath);
    connect(to_, &QLineEdit::returnPressed, this, &AnalysisView::findPath);
    connect(markForest_, &QPushButton::clicked, this, [this] { selectCells(forestCells_); });

    cheapTimer_ = new QTimer(this);
    // Starting a running timer begins its delay anew, so a burst of edits leads to one computation
    // after the last of them.
    cheapTimer_->setSingleShot(true);
    cheapTimer_->setInterval(kCheapDelayMs);
    connect(cheapTimer_, &QTimer::timeout, this, &AnalysisView::computeCheap);
    progressTimer_ = new QTimer(this);
    progressTimer_->setInterval(100);
    connect(progressTimer_, &QTimer::timeout, this, &AnalysisView::showProgress);
    for (AnalysisRunner* runner : {cheap_.get(), path_.get(), full_.get()}) {
        connect(runner, &AnalysisRunner::failed, this,
                [](const QString& reason) { ShowErrorBox(reason); });
        // Each runner reports only itself as idle, so settled waits until isBusy finds nothing
        // pending anywhere.
        connect(runner, &AnalysisRunner::idle, this, [this] {
            showProgress();
            if (!isBusy()) emit settled();
        });
    }
    grid_.cells().addObserver(this);
    showStatus();
}

AnalysisView::~AnalysisView() {
    grid_.cells().removeObserver(this);
}

bool AnalysisView::isBusy() const {
    // The waiting timer counts as busy, since a computation is sure to follow; otherwise settled
    // could be emitted between an edit and its results.
    return taker_->busy() || cheap_->busy() || path_->busy() || full_->busy() ||
           cheapTimer_->isActive();
}

void AnalysisView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Edits made while the view was hidden only set the flag, and showing it makes up for them. A
    // timer already running is left alone so that its delay does not grow.
    if (cheapStale_ && !cheapTimer_->isActive()) cheapTimer_->start();
}

void AnalysisView::cellsChanged(const CellsChange& change) {
    (void)change;
    // stale_ speaks for everything shown, measures included, and drives the status text.
    // cheapStale_ covers only what computeCheap renews, and also reveals edits that arrive while a
    // job is running.
    stale_ = true;
    cheapStale_ = true;
    showStatus();
    // Only what is shown is computed again by itself.
    if (isVisible()) cheapTimer_->start();
}

void AnalysisView::showStatus() {
    QString text;
    if (!table_)
        text = QStringLiteral("Noch nicht berechnet");
    else if (stale_)
        text = QStringLiteral("veraltet");
    else
        text = QStringLiteral("aktuell");
    status_->setText(text);
}

void AnalysisView::showProgress() {
    // The bar appears only after kProgressAfterMs, so short computations do not make it flash.
    const bool running =
        full_->busy() && QDateTime::currentMSecsSinceEpoch() - fullStarted_ >= kProgressAfterMs;
    if (running) {
        const AnalysisControl* control = full_->control();
        const int64_t total = control ? control->total.load() : 0;
        // A range of 0 to 0 makes the bar show mere activity while the total is unknown. Otherwise
        // it counts in thousandths: 30 of 120 gives 250.
        progress_->setRange(0, total > 0 ? 1000 : 0);
        if (total > 0) progress_->setValue(int(control->done.load() * 1000 / total));
    } else if (!full_->busy()) {
        progressTimer_->stop();
    }
    progress_->setVisible(running);
    cancel_->setVisible(running);
}

void AnalysisView::withGraph(std::function<void(std::shared_ptr<const TakenGraph>)> use) {
    // settled is also checked here, because use may end without starting a runner, as findPath
    // does for an unknown node, and then no idle signal would follow.
    taker_->take([this, use = std::move(use)](std::shared_ptr<const TakenGraph> taken) {
        use(std::move(taken));
        if (!isBusy()) emit settled();
    });
}

void AnalysisView::computeCheap() {
    cheapTimer_->stop();
    withGraph([this](std::shared_ptr<const TakenGraph> taken) {
        // The graph holds every edit so far.
        cheapStale_ = false;
        // The job keeps its own reference to the old table, so showResults may replace table_
        // while the measures are still being copied.
        std::shared_ptr<const NodeTable> previous = table_;
        cheap_->run([this, taken, previous](AnalysisControl&) -> AnalysisRunner::Delivery {
            auto results =
                std::make_shared<AnalysisResults>(cheapResults(taken->graph(), previous.get()));
            results->widestRows = WidestRows(*results->table);
            return [this, results] {
                // Kept measures belong to older weights, so stale_ stays as it was and only
                // recompute clears it. Without them everything shown is new, unless an edit during
                // the job has set cheapStale_ again.
                if (!results->measuresKept) stale_ = cheapStale_;
                showResults(*results);
            };
        });
    });
}

// The full job includes the cheap results, so a waiting cheap computation is dropped.
void AnalysisView::recompute() {
    cheapTimer_->stop();
    withGraph([this](std::shared_ptr<const TakenGraph> taken) {
        cheapStale_ = false;
        fullStarted_ = QDateTime::currentMSecsSinceEpoch();
        progressTimer_->start();
        full_->run([this, taken](AnalysisControl& control) -> AnalysisRunner::Delivery {
            const AnalysisGraph& graph = taken->graph();
            // No previous table is passed, as AddMeasures computes all measures afresh.
            auto results = std::make_shared<AnalysisResults>(cheapResults(graph, nullptr));
            AddMeasures(*results->table, graph, &control);
            results->widestRows = WidestRows(*results->table);
            return [this, results] {
                // An edit made during the job has set cheapStale_ again, and the new results are
                // then already out of date.
                stale_ = cheapStale_;
                showResults(*results);
            };
        });
    });
    // A path on display would not fit the new results, so it is searched again if both ends are
    // filled in.
    if (!from_->text().isEmpty() && !to_->text().isEmpty()) findPath();
}

// The new table must be in the model before the widths are set, since the widest rows refer to it
// and are mapped through the sorter.
void AnalysisView::showResults(const AnalysisResults& results) {
    connectivity_->setPlainText(results.connectivity);
    forestCells_ = results.forest;
    table_ = results.table;
    model_->setTable(table_);
    // Each column as wide as its widest text or its caption, as resizing to the
    // contents would make it, measured at one row.
    const bool grid = tableView_->showGrid();
    for (int column = 0; column < NodeTable::ColumnCount; ++column) {
        const QModelIndex widest =
            sorted_->mapFromSource(model_->index(results.widestRows[std::size_t(column)], column));
        // An index outside the table is invalid and counts as width 0, so the caption alone
        // decides. A visible grid line takes one pixel more.
        const int width = widest.isValid() ? tableView_->sizeHintForIndex(widest).width() : 0;
        tableView_->setColumnWidth(
            column,
            std::max(width + int(grid), tableView_->horizontalHeader()->sectionSizeHint(column)));
    }
    showStatus();
}

void AnalysisView::findPath() {
    // The inputs are copied now, because the graph may arrive later, when the fields could already
    // hold something else.
    const QString fromText = from_->text();
    const QString toText = to_->text();
    const PathLengths lengths =
        lengths_->currentIndex() == 0 ? PathLengths::Weights : PathLengths::Steps;
    withGraph([=, this](std::shared_ptr<const TakenGraph> taken) {
        auto nameOf = [&](int node) { return taken->names()[std::size_t(node) - 1]; };
        // FindNode numbers the nodes from 1 and gives 0 for no match; ShortestPath and PathText
        // count from 0, hence the subtraction further down.
        const int from = FindNode(fromText, taken->nodes(), 0, nameOf);
        const int to = FindNode(toText, taken->nodes(), 0, nameOf);
        for (const auto& [text, node] : {std::pair(fromText, from), std::pair(toText, to)})
            if (node == 0) {
                pathResult_->setPlainText(QStringLiteral("Kein Knoten „%1“ im Graphen").arg(text));
                return;
            }
        path_->run([=, this](AnalysisControl& control) -> AnalysisRunner::Delivery {
            const AnalysisGraph& graph = taken->graph();
            auto path = std::make_shared<PathResult>(
                ShortestPath(graph, from - 1, to - 1, lengths, &control));
            auto text = std::make_shared<QString>(PathText(graph, from - 1, to - 1, *path));
            return [this, path, text] {
                pathResult_->setPlainText(*text);
                pathCells_.clear();
                // Each step is a cell in the row of one node and the column of the next: nodes 4,
                // 7, 2 give (4, 7) and (7, 2).
                for (std::size_t i = 1; i < path->nodes.size(); ++i)
                    pathCells_.push_back({path->nodes[i - 1], path->nodes[i]});
                // Fewer than two nodes make no step. The empty signal is sent directly, because
                // selectCells stays silent when it has nothing to show.
                if (pathCells_.empty())
                    emit cellsMarked({});
                else
                    selectCells(pathCells_);
            };
        });
    });
}

// Takes (row, column) pairs counted from 0 without the headers, while a QPoint has the column
// first. With one fixed row and column, (2, 5) becomes the point (6, 3).
void AnalysisView::selectCells(const std::vector<std::pair<int, int>>& cells) {
    const GridCells& store = grid_.cells();
    std::vector<QPoint> marked;
    marked.reserve(cells.size());
    for (const auto& [row, col] : cells)
        marked.push_back({col + store.fixedCols(), row + store.fixedRows()});
    // The grid leaves out what lies outside its cells.
    const std::vector<QPoint> shown = grid_.markCells(marked);
    if (!shown.empty()) emit cellsMarked(shown);
}

void AnalysisView::goToNodeOfRow(const QModelIndex& index) {
    if (!index.isValid()) return;
    // The clicked row is a position in the sorted view; mapped back, it is the node's index from
    // 0. The grid then goes to that node's cell on the diagonal.
    const int node = sorted_->mapToSource(index).row();
    const GridCells& cells = grid_.cells();
    grid_.goToCell(cells.fixedCols() + node, cells.fixedRows() + node);
}

void AnalysisView::copyTableSelection() {
    if (!table_) return;
    // By the selection's ranges: every selected index of a whole table is 120,000
    // of them, which took 20 ms to list.
    std::vector<uint8_t> selected(std::size_t(sorted_->rowCount()), 0);
    // bottom is inclusive, hence the + 1. Overlapping ranges set the same flags, so no row is
    // copied twice.
    for (const QItemSelectionRange& range : tableView_->selectionModel()->selection())
        std::fill(selected.begin() + range.top(), selected.begin() + range.bottom() + 1, 1);
    std::vector<int> rows;
    // Walking the flags from the top keeps the order on screen, while NodeTableTsv gets the rows
    // as the table numbers them.
    for (int row = 0; row < int(selected.size()); ++row)
        if (selected[std::size_t(row)])
            rows.push_back(sorted_->mapToSource(sorted_->index(row, 0)).row());
    if (rows.empty()) return;
    QApplication::clipboard()->setText(NodeTableTsv(*table_, rows));
}

void AnalysisView::exportTable() {
    if (!table_) return;
    const std::optional<FileChoice> choice =
        AskFileName(FileDialogMode::Save, QStringLiteral("Knotentabelle exportieren"), QString(),
                    {QStringLiteral("CSV-Dateien (*.csv)")});
    if (!choice || choice->path.isEmpty()) return;
    QString path = choice->path;
    // "knoten" becomes "knoten.csv". This has to come before MayReplaceFile, so that the question
    // is about the file really written.
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".csv");
    if (!MayReplaceFile(path)) return;
    try {
        // The writer gets the table itself, so the sorting chosen in the view does not affect the
        // file.
        WriteNodeTableCsv(QFile::encodeName(path).toStdString(), *table_);
    } catch (const KantrelError& error) {
        ShowErrorBox(QString::fromUtf8(error.what()));
    }
}
