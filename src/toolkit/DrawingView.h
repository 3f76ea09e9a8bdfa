#pragma once

#include <QImage>
#include <QPointF>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "document/GridCells.h"
#include "drawing/GraphLayout.h"

class IntegerCells;
class LayoutRunner;
class QButtonGroup;
class QLabel;
class QPainter;
class QPushButton;
class QStackedWidget;
class DrawingCanvas;

// The graph of the matrix grid drawn: nodes as ellipses with their names, every
// weight that is not 0 as an arrow from row node to column node with the weight on
// it. It follows the grid's cells, laying the graph out again a moment after the
// last edit, on a worker thread; the GUI thread only copies the graph and paints.
// The wheel zooms, dragging moves the drawing, a double click fits it in again.
class DrawingView : public QWidget, private GridCellsObserver {
    Q_OBJECT
public:
    explicit DrawingView(IntegerCells& cells, QWidget* parent = nullptr);
    ~DrawingView() override;

    LayoutStyle layoutStyle() const { return style_; }
    void setLayoutStyle(LayoutStyle style);

    // The drawing shown, if any, and the text shown instead of one.
    const GraphDrawing* drawing() const { return drawing_.get(); }
    QString message() const;
    // Whether a layout is waiting for the edits to settle, or running.
    bool layoutPending() const;
    // Whether the widget that paints the drawing waits for its picture.
    bool rendering() const;
    // Where a point of the drawing shows in the widget that paints it.
    QPointF canvasPointOf(QPointF drawingPoint) const;
    QWidget* canvas() const;

    // The drawing in an image, at scale pixels per point (less for a drawing that
    // would take too many pixels), with its margin. Any thread may call it.
    static QImage image(const GraphDrawing& drawing, qreal scale = 2);
    // The drawing with its margin fitted into target, as large as it goes, on a
    // painter of any device: a printer's page, a PDF.
    static void paint(QPainter& painter, const GraphDrawing& drawing, const QRectF& target);
    // The commands "Speichern als PNG…" and "Speichern als SVG…". The file is
    // written on a worker thread; saved() tells when it is done, a failure shows
    // in an error box.
    void saveAsPng();
    void saveAsSvg();
    bool saving() const { return saving_ > 0; }

    // Where the message of a graph too large to draw takes its count of edges
    // (MatrixStatistics::Counts::graphEdges) from, for a window that keeps that
    // count anyway; else the cells are counted.
    void setEdgeCount(std::function<int64_t()> count) { edgeCount_ = std::move(count); }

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
    friend class DrawingCanvas;
    void cellsChanged(const CellsChange& change) override;
    void layOutNow();
    void showDrawing(const GraphDrawing& drawing);
    void showMessage(const QString& text);
    void clickedAt(QPointF drawingPoint);
    void save(const QString& caption, const QString& filter, const QString& suffix,
              std::function<bool(QIODevice&)> write);

    IntegerCells& cells_;
    LayoutStyle style_ = LayoutStyle::Force;
    std::shared_ptr<const GraphDrawing> drawing_;
    LayoutRunner* runner_;
    QTimer settle_;
    bool stale_ = true;  // the cells changed since the last layout began
    // The count of weights for the message of a graph too large to draw.
    std::function<int64_t()> edgeCount_;
    int saving_ = 0;

    QButtonGroup* styles_;
    QPushButton* savePng_;
    QPushButton* saveSvg_;
    QStackedWidget* pages_;
    DrawingCanvas* canvas_;
    QLabel* message_;
};
