#pragma once

#include <QByteArray>
#include <QFuture>
#include <QImage>
#include <QPointF>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "document/GridCells.h"
#include "drawing/GraphLayout.h"

class DrawingCanvas;
class DrawingHits;
class IntegerCells;
class LayoutRunner;
class QButtonGroup;
class QLabel;
class QPushButton;
class QStackedWidget;

// The graph of the matrix grid drawn: nodes as ellipses with their names, every
// weight that is not 0 as an arrow from row node to column node with the weight on
// it; far out, nodes as dots and weights as thin lines. It follows the grid's
// cells, laying the graph out again a moment after the last edit, in the
// background; the GUI thread only copies the graph and paints. A layout that runs
// longer than half a second shows a busy bar and "Abbrechen", with the drawing
// before still shown. The wheel zooms, dragging moves the drawing, a double click
// fits it in again.
class DrawingView : public QWidget, private GridCellsObserver {
    Q_OBJECT
public:
    explicit DrawingView(IntegerCells& cells, QWidget* parent = nullptr);
    ~DrawingView() override;

    LayoutStyle layoutStyle() const { return style_; }
    void setLayoutStyle(LayoutStyle style);

    // The drawing shown, if any, and the text shown instead of one.
    const GraphDrawing* drawing() const;
    QString message() const;
    // Whether a layout is waiting for the edits to settle, or running.
    bool layoutPending() const;
    // Whether the bar of a running layout and its "Abbrechen" show.
    bool progressShown() const;
    // For tests: the time a layout may take.
    void setLayoutTimeLimit(int milliseconds);
    // The view's text for a layout that took too long.
    static QString TimedOutText(LayoutStyle style);
    // Whether the widget that paints the drawing waits for its picture.
    bool rendering() const;
    // Where a point of the drawing shows in the widget that paints it.
    QPointF canvasPointOf(QPointF drawingPoint) const;
    QWidget* canvas() const;

    // The drawing in an image, at scale pixels per point (less for a drawing that
    // would take too many pixels), with its margin. Any thread may call it.
    static QImage image(const GraphDrawing& drawing, qreal scale = 2);
    // The commands "Speichern als PNG…" and "Speichern als SVG…". The file is
    // written in the background; saved() tells when it is done, a failure shows
    // in an error box.
    void saveAsPng();
    void saveAsSvg();
    bool saving() const { return saving_ > 0; }

    // Where the message of a graph too large to draw takes its count of edges
    // (MatrixStatistics::Counts::graphEdges) from, for a window that keeps that
    // count anyway; else the cells are counted.
    void setEdgeCount(std::function<int64_t()> count) { edgeCount_ = std::move(count); }
    // The edges (row node, column node, from 0) drawn bold, e.g. a path's; the
    // view's picture only, not what is saved.
    void setBoldEdges(const std::vector<std::pair<int, int>>& edges);
    std::vector<std::pair<int, int>> boldEdges() const;

signals:
    // Node numbers from 1.
    void nodeClicked(int node);
    void edgeClicked(int rowNode, int colNode);
    // A new drawing or message is shown.
    void drawingShown();
    // A save has ended, written or not.
    void saved();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void cellsChanged(const CellsChange& change) override;
    void layOutNow();
    void cancelLayout();
    void layoutEnded();
    void showDrawing(const GraphDrawing& drawing);
    void showMessage(const QString& text);
    void clickedAt(QPointF drawingPoint);
    void save(const QString& caption, const QString& filter, const QString& suffix,
              std::function<QByteArray()> content);

    IntegerCells& cells_;
    LayoutStyle style_ = LayoutStyle::Force;
    std::shared_ptr<const GraphDrawing> drawing_;
    std::unique_ptr<DrawingHits> hits_;
    LayoutRunner* runner_;
    QTimer settle_;
    QTimer quiet_;       // until a layout shows that it runs
    bool stale_ = true;  // the cells changed since the last layout began
    // The count of weights for the message of a graph too large to draw.
    std::function<int64_t()> edgeCount_;
    int saving_ = 0;
    std::vector<QFuture<QString>> savings_;

    QButtonGroup* styles_;
    QPushButton* savePng_;
    QPushButton* saveSvg_;
    QWidget* progress_;
    QStackedWidget* pages_;
    DrawingCanvas* canvas_;
    QLabel* message_;
};
