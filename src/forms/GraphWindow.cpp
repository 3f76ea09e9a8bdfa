#include "forms/GraphWindow.h"

#include <QAction>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>
#include <utility>

#include "document/IntegerCells.h"
#include "forms/AnalysisView.h"
#include "forms/GraphPrinting.h"
#include "toolkit/DrawingView.h"
#include "toolkit/OverviewView.h"
#include "toolkit/Settings.h"
#include "toolkit/StringGrid.h"
#include "toolkit/WindowPlacement.h"

GraphWindow::GraphWindow(StringGrid& grid, QWidget* parent)
    : QWidget(parent, Qt::Window), grid_(grid) {
    setObjectName(QStringLiteral("GraphWindow"));
    setWindowTitle(QStringLiteral("Graph"));
    // Opened from the grid, the window leaves the keys with the grid, which goes on
    // being edited beside it.
    setAttribute(Qt::WA_ShowWithoutActivating);
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("GraphViews"));
    overview_ = new OverviewView(grid, tabs_);
    overview_->setObjectName(QStringLiteral("Overview"));
    overview_->setAccessibleName(QStringLiteral("Übersicht der Adjazenzmatrix"));
    tabs_->addTab(overview_, QStringLiteral("Übersicht"));
    drawing_ = new DrawingView(grid.integerCells(), tabs_);
    drawing_->setObjectName(QStringLiteral("Drawing"));
    tabs_->addTab(drawing_, QStringLiteral("Zeichnung"));
    // "Farbe nach" beside the views' tabs.
    auto* colorBy = new QWidget(tabs_);
    auto* colorByLayout = new QHBoxLayout(colorBy);
    colorByLayout->setContentsMargins(4, 0, 4, 0);
    colorByLayout->addWidget(new QLabel(QStringLiteral("Farbe nach:"), colorBy));
    auto* colorChoice = new QComboBox(colorBy);
    colorChoice->setObjectName(QStringLiteral("OverviewColorBy"));
    colorChoice->addItems({QStringLiteral("Stärkstes Gewicht"), QStringLiteral("Dichte")});
    colorByLayout->addWidget(colorChoice);
    tabs_->setCornerWidget(colorBy, Qt::TopRightCorner);
    connect(colorChoice, &QComboBox::currentIndexChanged, this, [this](int index) {
        overview_->setColorBy(index == 1 ? OverviewView::ColorBy::Density
                                         : OverviewView::ColorBy::Strongest);
    });
    analysis_ = new AnalysisView(grid, tabs_);
    tabs_->addTab(analysis_, QStringLiteral("Analyse"));
    // The choice colours the overview alone.
    connect(tabs_, &QTabWidget::currentChanged, colorBy,
            [this, colorBy] { colorBy->setVisible(tabs_->currentWidget() == overview_); });
    connect(analysis_, &AnalysisView::cellsMarked, overview_, &OverviewView::setMarkedCells);
    // Bold in the drawing: the same cells as edges of row node to column node.
    connect(
        analysis_, &AnalysisView::cellsMarked, drawing_, [this](const std::vector<QPoint>& cells) {
            std::vector<std::pair<int, int>> edges;
            for (const QPoint& cell : cells)
                edges.push_back(
                    {cell.y() - grid_.cells().fixedRows(), cell.x() - grid_.cells().fixedCols()});
            drawing_->setBoldEdges(edges);
        });
    drawing_->setEdgeCount([this] { return statistics().counts().graphEdges(); });
    // A node selects its row of the grid, a line makes its weight's cell the current one.
    connect(drawing_, &DrawingView::nodeClicked, this, [this](int node) {
        const GridCells& cells = grid_.cells();
        grid_.selectArea(
            QRect(cells.fixedCols(), cells.fixedRows() + node - 1, cells.valueCols(), 1));
    });
    connect(drawing_, &DrawingView::edgeClicked, this, [this](int rowNode, int colNode) {
        const GridCells& cells = grid_.cells();
        grid_.goToCell(cells.fixedCols() + colNode - 1, cells.fixedRows() + rowNode - 1);
    });
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("GraphStatus"));
    status_->setTextFormat(Qt::PlainText);
    status_->setAccessibleName(QStringLiteral("Kennzahlen des Graphen"));
    // A long line of counts takes a second line rather than widening the window.
    status_->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 4);
    layout->setSpacing(4);
    layout->addWidget(tabs_, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(status_, 1);
    bottom->addWidget(AddPrintCommands(*this, grid));
    layout->addLayout(bottom);
    resize(640, 680);
    // The key that opened the window from the grid closes it again from here.
    auto* close = new QAction(this);
    close->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G));
    connect(close, &QAction::triggered, this, &QWidget::hide);
    addAction(close);
    restoreChoices();
}

GraphWindow::~GraphWindow() {
    keepChoices();
}

namespace {
const QString kView = QStringLiteral("Graph/Ansicht");
const QString kHierarchical = QStringLiteral("Graph/Hierarchisch");
}  // namespace

void GraphWindow::restoreChoices() {
    const auto settings = OpenSettings();
    tabs_->setCurrentIndex(std::clamp(settings->value(kView, 0).toInt(), 0, tabs_->count() - 1));
    if (settings->value(kHierarchical, false).toBool())
        drawing_->setLayoutStyle(LayoutStyle::Hierarchical);
}

void GraphWindow::keepChoices() const {
    const auto settings = OpenSettings();
    settings->setValue(kView, tabs_->currentIndex());
    settings->setValue(kHierarchical, drawing_->layoutStyle() == LayoutStyle::Hierarchical);
}

void GraphWindow::toggle() {
    if (isVisible())
        hide();
    else
        open();
}

void GraphWindow::open() {
    if (place_ && QGuiApplication::screenAt(*place_)) {
        move(*place_);
    } else if (QWidget* main = parentWidget()) {
        // The first time beside the main window, or where it covers the least of the
        // grid. The frame is not there yet: it is taken to be the main window's.
        const QRect screen = main->screen()->availableGeometry();
        const QRect mainFrame = main->frameGeometry();
        const QMargins frame(main->geometry().left() - mainFrame.left(),
                             main->geometry().top() - mainFrame.top(),
                             mainFrame.right() - main->geometry().right(),
                             mainFrame.bottom() - main->geometry().bottom());
        const QSize decoration(frame.left() + frame.right(), frame.top() + frame.bottom());
        resize(size().boundedTo(screen.size() * 9 / 10 - decoration));
        const QRect grid(grid_.mapToGlobal(QPoint(0, 0)), grid_.size());
        // The window inside its frame: a window not yet shown has no frame to move,
        // and X11 would put the window itself where the frame was meant to be, its
        // title bar off the screen at the top.
        const QPoint frameAt = PlaceBeside(mainFrame, size() + decoration, screen, grid);
        setGeometry(QRect(frameAt + QPoint(frame.left(), frame.top()), size()));
    }
    show();
    raise();
}

void GraphWindow::setNote(const QString& note) {
    note_ = note;
    showCounts();
}

QString GraphWindow::statusText() const {
    return status_->text();
}

void GraphWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!counts_)
        counts_ = std::make_unique<SlicedCounts>(grid_.integerCells(), [this] { showCounts(); });
    showCounts();
}

void GraphWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (isVisible()) place_ = pos();
}

void GraphWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    keepChoices();
    counts_.reset();
}

const MatrixStatistics& GraphWindow::statistics() const {
    static const MatrixStatistics none;
    if (!counts_) return none;
    counts_->finishNow();
    return counts_->statistics();
}

void GraphWindow::showCounts() {
    // Called once more as the counts are made, before they are kept.
    if (!counts_) return;
    const MatrixStatistics& statistics = counts_->statistics();
    QString text = CountsText(statistics.counts());
    if (!note_.isEmpty()) text += QStringLiteral(" · ") + note_;
    status_->setText(text);
    overview_->setLargestMagnitude(statistics.largestMagnitude());
}
