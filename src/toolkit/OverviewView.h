#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <cstdint>
#include <memory>
#include <vector>

#include "document/GridCells.h"
#include "document/MatrixOverview.h"

class IntegerCells;
class StringGrid;

// The whole value area of the matrix grid in one view, whatever its size: one pixel
// for a block of cells when there are more cells than pixels, a square of pixels
// for a cell when zoomed in (with its value drawn once it has the room). Node
// numbers run along both axes; the part the grid shows is outlined and follows its
// scrolling. A click or a drag takes the grid there, the cell under the mouse
// becoming its current one; the wheel zooms, and so do "+" and "-" about the
// middle; a tooltip names the cell or block.
//
// While shown, the view watches the grid's cells and computes again only the
// blocks of the area that changed, when it next paints; after a change of all the
// cells it shows, all its blocks between events (OverviewBlocksRead).
class OverviewBlocksRead;

class OverviewView : public QAbstractScrollArea, private GridCellsObserver {
    Q_OBJECT
public:
    // grid holds IntegerCells, and outlives the view.
    explicit OverviewView(StringGrid& grid, QWidget* parent = nullptr);
    ~OverviewView() override;

    // How many cells (along each side) one block covers, or how many pixels one
    // cell takes: one of the two is 1.
    struct Scale {
        int cellsPerBlock = 1;
        int pixelsPerCell = 1;
        double zoom() const { return double(pixelsPerCell) / double(cellsPerBlock); }
        bool operator==(const Scale&) const = default;
    };
    Scale scale() const { return scale_; }
    // The scales the wheel steps through, the first one showing every cell.
    std::vector<Scale> scales() const;
    // One step of the wheel, the cell under at (viewport coordinates) staying there.
    void zoomIn(QPoint at);
    void zoomOut(QPoint at);

    // The top of the colour scale: the largest magnitude of any weight of the
    // matrix, so that zooming into a part keeps every colour.
    void setLargestMagnitude(uint32_t largest);
    // "Farbe nach": the block's strongest weight, or its density (see
    // MatrixOverview::densityColor).
    enum class ColorBy { Strongest, Density };
    void setColorBy(ColorBy by);
    // Value cells (grid coordinates) outlined over the colours, e.g. a path's.
    void setMarkedCells(std::vector<QPoint> cells);
    const std::vector<QPoint>& markedCells() const { return marked_; }
    ColorBy colorBy() const { return colorBy_; }

    // The value cells the grid shows now (grid coordinates).
    QRect gridShown() const;
    // The part of the viewport that the cells are drawn into, right of and below the axes.
    QRect matrixArea() const;
    // The value cell (grid coordinates) drawn at pos (viewport coordinates), the
    // first of its block; (-1, -1) outside the cells.
    QPoint cellAt(QPoint pos) const;
    // Where the value cells of cells (grid coordinates) are drawn, in viewport coordinates.
    QRect viewportRectOf(const QRect& cells) const;
    // The tooltip's plain text for pos (viewport coordinates); empty outside the cells.
    QString toolTipAt(QPoint pos);

    QSize sizeHint() const override;

    // The whole value area of cells as the view colours it, at most most pixels
    // each way (one for a block), on a colour scale up to largest at least: what a
    // page shows at the printer's resolution.
    static QImage image(const IntegerCells& cells, QSize most, uint32_t largest,
                        ColorBy colorBy = ColorBy::Strongest);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;

private:
    void cellsChanged(const CellsChange& change) override;

    const IntegerCells& cells() const;
    int nodeCols() const;
    int nodeRows() const;
    // The matrix's size in pixels at the present scale.
    QSize contentSize() const;
    void layOut();
    void setScale(Scale scale, QPoint at);
    // The value cells (from 0) visible now.
    QRect visibleCells() const;
    // Brings the blocks and their image up to date with the cells.
    void refresh();
    void paintImage(const QRect& blockArea);
    void paintValues(QPainter& painter, const QRect& visible);
    void paintAxes(QPainter& painter);
    // Takes the grid to the cell at pos (viewport coordinates).
    void goTo(QPoint pos);
    void gridScrolled();

    StringGrid& grid_;
    Scale scale_;
    bool fitted_ = true;  // the first scale, kept when the view or the matrix changes size
    bool watching_ = false;
    MatrixOverview overview_;
    std::unique_ptr<OverviewBlocksRead> blocksRead_;  // while watching
    bool blocksValid_ = false;
    std::vector<QRect> changed_;     // grid coordinates, not yet in the blocks
    std::vector<uint32_t> colours_;  // each block's own colour, row after row
    QImage image_;                   // one pixel for each block, as shown
    uint32_t imageLargest_ = 0;      // the colour scale's top the image was made with
    uint32_t largest_ = 0;
    ColorBy colorBy_ = ColorBy::Strongest;
    std::vector<QPoint> marked_;
    QRect lastShown_;
    int axisLeft_ = 0;
    int axisTop_ = 0;
};
