/*
 * Paints the fixed cells around a grid's values and answers the mouse over them. Texts come from
 * the grid's GridCells at each paint or tip, so no copy here needs refreshing. Sections count
 * value columns or rows from 0, so each lookup adds fixedCols() or fixedRows() to reach the
 * store's coordinates. Painting and the hit test for tips rely on the same default cell size and
 * the same text width, so they must change together.
 */
#include "toolkit/GridHeaders.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

#include "document/GridCells.h"
#include "toolkit/CellText.h"
#include "toolkit/ShownText.h"
#include "toolkit/StringGrid.h"

namespace {

// Takes half the margin off each side: textMargin() is 4, so a cell 60 wide leaves 56 for its
// text.
QRect fixedTextRect(const QRect& cell) {
    const int margin = FixedCellsHeader::textMargin() / 2;
    return cell.adjusted(margin, 0, -margin, 0);
}

// One fixed cell in the classic raised look, text at the left.
void paintFixedCell(QPainter& painter, const QRect& rect, const QString& text,
                    const QPalette& pal) {
    painter.fillRect(rect, pal.button());
    painter.setPen(pal.color(QPalette::Light));
    painter.drawLine(rect.topLeft(), rect.topRight());
    painter.drawLine(rect.topLeft(), rect.bottomLeft());
    painter.setPen(pal.color(QPalette::Dark));
    painter.drawLine(rect.bottomLeft(), rect.bottomRight());
    painter.drawLine(rect.topRight(), rect.bottomRight());
    painter.setPen(pal.color(QPalette::ButtonText));
    const QRect textRect = fixedTextRect(rect);
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     FittedText(text, painter.fontMetrics(), textRect.width()));
}

}  // namespace

FixedCellsHeader::FixedCellsHeader(Qt::Orientation orientation, StringGrid& grid)
    : QHeaderView(orientation, &grid), grid_(grid) {
    // A press selects the column or row, as in a spreadsheet.
    setSectionsClickable(true);
    setHighlightSections(false);
    setMinimumSectionSize(1);
    setSectionResizeMode(orientation == Qt::Horizontal ? QHeaderView::Interactive
                                                       : QHeaderView::Fixed);
}

QSize FixedCellsHeader::sizeHint() const {
    return orientation() == Qt::Horizontal ? QSize(defaultSectionSize(), minimumHeight())
                                           : QSize(minimumWidth(), defaultSectionSize());
}

// Walks the fixed rows only, so the texts are those above a column, from top to bottom. With one
// fixed column, section 0 reads store column 1.
QStringList FixedCellsHeader::shownTexts(int section) const {
    const GridCells& cells = grid_.cells();
    QStringList texts;
    for (int r = 0; r < cells.fixedRows(); ++r)
        texts << ShownText(cells.text(section + cells.fixedCols(), r));
    return texts;
}

void FixedCellsHeader::mouseMoveEvent(QMouseEvent* event) {
    QHeaderView::mouseMoveEvent(event);
    if (orientation() != Qt::Horizontal) return;
    // The view's own cursor would hide the one that shows an edge can be dragged:
    // the split cursor near an edge and while dragging, the grid's cursor elsewhere.
    const int x = event->position().toPoint().x();
    const int margin = style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, this);
    const int section = logicalIndexAt(x);
    // A drag can carry the pointer off the edge, for instance once the column is at its minimum
    // width. While the left button is down, a split cursor set before therefore stays, whatever
    // the position.
    bool onEdge = event->buttons() & Qt::LeftButton && cursor().shape() == Qt::SplitHCursor;
    if (section >= 0 && !onEdge) {
        const int left = sectionViewportPosition(section);
        const int right = left + sectionSize(section);
        // With a margin of 4, a column from 100 to 150 reacts at x >= 146 and at x <= 104. Its
        // left side stands for the edge of the column before it, which the visually first column
        // lacks.
        onEdge = (x >= right - margin) || (x <= left + margin && visualIndex(section) > 0);
    }
    setCursor(onEdge ? Qt::SplitHCursor : Qt::PointingHandCursor);
}

bool FixedCellsHeader::viewportEvent(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QHeaderView::viewportEvent(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const GridCells& cells = grid_.cells();
    const int section = logicalIndexAt(help->pos());
    QString text;
    int width = 0;
    if (section >= 0 && orientation() == Qt::Horizontal) {
        // A fixed row is one default row height tall: at height 20, y = 45 gives row 2, which is
        // looked up only if there are at least three fixed rows.
        const int row = help->pos().y() / grid_.defaultRowHeight();
        if (row < cells.fixedRows()) text = cells.text(section + cells.fixedCols(), row);
        width = sectionSize(section);
    } else if (section >= 0) {
        const int col = help->pos().x() / grid_.defaultColWidth();
        if (col < cells.fixedCols()) text = cells.text(col, section + cells.fixedRows());
        width = grid_.defaultColWidth();
    }
    const int textWidth = fixedTextRect(QRect(0, 0, width, 1)).width();
    ShowCellToolTip(help->globalPos(), text, fontMetrics(), textWidth, viewport());
    return true;
}

void FixedCellsHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    const GridCells& cells = grid_.cells();
    if (orientation() == Qt::Horizontal) {
        // Only the extent along the header is taken from rect; the place across it is computed, so
        // the second fixed row starts at y = h.
        const int h = grid_.defaultRowHeight();
        for (int r = 0; r < cells.fixedRows(); ++r)
            paintFixedCell(*painter, QRect(rect.x(), r * h, rect.width(), h),
                           cells.text(logicalIndex + cells.fixedCols(), r), palette());
    } else {
        const int w = grid_.defaultColWidth();
        for (int c = 0; c < cells.fixedCols(); ++c)
            paintFixedCell(*painter, QRect(c * w, rect.y(), w, rect.height()),
                           cells.text(c, logicalIndex + cells.fixedRows()), palette());
    }
}

FixedCorner::FixedCorner(StringGrid& grid) : QWidget(&grid), grid_(grid) {}

void FixedCorner::mousePressEvent(QMouseEvent* event) {
    // The press is accepted even with no onPressed set, so that it does not pass on to the grid,
    // the parent widget.
    if (onPressed) onPressed();
    event->accept();
}

void FixedCorner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const GridCells& cells = grid_.cells();
    const int w = grid_.defaultColWidth();
    const int h = grid_.defaultRowHeight();
    for (int r = 0; r < cells.fixedRows(); ++r)
        for (int c = 0; c < cells.fixedCols(); ++c)
            paintFixedCell(painter, QRect(c * w, r * h, w, h), cells.text(c, r), palette());
}
