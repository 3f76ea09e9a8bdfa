#pragma once

#include <QHeaderView>
#include <QStringList>
#include <functional>

class StringGrid;

// The fixed rows (horizontal) or fixed columns (vertical) of a string grid, one
// section per value column or row, each section painting all fixed cells across it.
// A column is widened by dragging its edge in any of the fixed rows, as in a
// spreadsheet; rows keep their height.
class FixedCellsHeader : public QHeaderView {
public:
    FixedCellsHeader(Qt::Orientation orientation, StringGrid& grid);

    // The fixed texts of a value column (from 0) as they are drawn, and the room a
    // fixed cell leaves for its text.
    QStringList shownTexts(int section) const;
    static int textMargin() { return 4; }
    // The grid fixes the header's breadth (its fixed cells' size). Qt's own hint
    // measures the texts of 200 sections, which took 5 ms each time the names changed.
    QSize sizeHint() const override;

protected:
    bool viewportEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    const StringGrid& grid_;
};

// The cells where fixed rows and fixed columns meet.
class FixedCorner : public QWidget {
public:
    explicit FixedCorner(StringGrid& grid);

    std::function<void()> onPressed;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent*) override;

private:
    const StringGrid& grid_;
};
