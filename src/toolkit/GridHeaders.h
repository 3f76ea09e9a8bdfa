#pragma once

#include <QHeaderView>
#include <functional>

class StringGrid;

// The fixed rows (horizontal) or fixed columns (vertical) of a string grid, one
// section per value column or row, each section painting all fixed cells across it.
class FixedCellsHeader : public QHeaderView {
public:
    FixedCellsHeader(Qt::Orientation orientation, StringGrid& grid);

protected:
    bool viewportEvent(QEvent* event) override;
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
