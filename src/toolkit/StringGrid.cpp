#include "StringGrid.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>

// The value cells as a Qt model; the fixed cells are drawn by the headers and the
// corner, straight from the store.
class GridModel : public QAbstractTableModel, public GridCellsObserver {
public:
    GridModel(GridCells& cells, QObject* parent) : QAbstractTableModel(parent), cells_(cells) {
        cells_.setObserver(this);
    }
    ~GridModel() override { cells_.setObserver(nullptr); }

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : cells_.valueRows();
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : cells_.valueCols();
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
        return cells_.text(index.column() + cells_.fixedCols(), index.row() + cells_.fixedRows());
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (role != Qt::EditRole) return false;
        cells_.setText(index.column() + cells_.fixedCols(), index.row() + cells_.fixedRows(),
                       value.toString());
        return true;
    }
    // The fixed texts across a value column or row, for assistive technology:
    // "B 2" above node 2's column of the matrix grid.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (role != Qt::DisplayRole) return {};
        QStringList texts;
        if (orientation == Qt::Horizontal) {
            for (int r = 0; r < cells_.fixedRows(); ++r)
                texts << cells_.text(section + cells_.fixedCols(), r);
        } else {
            for (int c = 0; c < cells_.fixedCols(); ++c)
                texts << cells_.text(c, section + cells_.fixedRows());
        }
        return texts.join(u' ');
    }
    Qt::ItemFlags flags(const QModelIndex&) const override {
        return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
    }

    std::function<void()> onFixedChanged;

private:
    void cellsResized() override {
        beginResetModel();
        endResetModel();
        if (onFixedChanged) onFixedChanged();
    }
    void valuesChanged() override {
        if (cells_.valueCols() > 0 && cells_.valueRows() > 0)
            emit dataChanged(index(0, 0), index(cells_.valueRows() - 1, cells_.valueCols() - 1));
    }
    void valueChanged(int col, int row) override {
        const QModelIndex i = index(row, col);
        emit dataChanged(i, i);
    }
    void fixedChanged() override {
        if (cells_.valueCols() > 0) emit headerDataChanged(Qt::Horizontal, 0, cells_.valueCols() - 1);
        if (cells_.valueRows() > 0) emit headerDataChanged(Qt::Vertical, 0, cells_.valueRows() - 1);
        if (onFixedChanged) onFixedChanged();
    }

    GridCells& cells_;
};

namespace {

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
    painter.drawText(rect.adjusted(2, 0, -2, 0),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
}

// The fixed rows (horizontal) or fixed columns (vertical), one section per value
// column or row, each section painting all fixed cells across it.
class FixedCellsHeader : public QHeaderView {
public:
    FixedCellsHeader(Qt::Orientation orientation, const StringGrid& grid)
        : QHeaderView(orientation, const_cast<StringGrid*>(&grid)), grid_(grid) {
        setSectionsClickable(false);
        setHighlightSections(false);
        setMinimumSectionSize(1);
        setSectionResizeMode(QHeaderView::Fixed);
    }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override {
        const GridCells& cells = grid_.cells();
        if (orientation() == Qt::Horizontal) {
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

private:
    const StringGrid& grid_;
};

// Paints a plain value cell as the style does, but with one text measurement instead
// of the style's several layouts, which made a viewport of long values too slow to
// paint. Selected, focused and edited cells are left to the style.
class ValueCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        if (option.state &
            (QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_Editing)) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const QString text = index.data(Qt::DisplayRole).toString();
        if (text.isEmpty()) return;
        const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
        const int margin =
            style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option.widget) + 1;
        const QRect textRect = option.rect.adjusted(margin, 0, -margin, 0);
        const QFontMetrics& metrics = option.fontMetrics;
        const QString shown =
            metrics.horizontalAdvance(text) <= textRect.width()
                ? text
                : metrics.elidedText(text, option.textElideMode, textRect.width());
        QPalette::ColorGroup group = QPalette::Normal;
        if (!(option.state & QStyle::State_Enabled))
            group = QPalette::Disabled;
        else if (!(option.state & QStyle::State_Active))
            group = QPalette::Inactive;
        painter->setPen(option.palette.color(group, QPalette::Text));
        const Qt::Alignment align = QStyle::visualAlignment(option.direction, Qt::AlignLeft);
        painter->drawText(textRect, int(align | Qt::AlignVCenter | Qt::TextSingleLine), shown);
    }
};

// The cells where fixed rows and fixed columns meet.
class FixedCorner : public QWidget {
public:
    explicit FixedCorner(StringGrid& grid) : QWidget(&grid), grid_(grid) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const GridCells& cells = grid_.cells();
        const int w = grid_.defaultColWidth();
        const int h = grid_.defaultRowHeight();
        for (int r = 0; r < cells.fixedRows(); ++r)
            for (int c = 0; c < cells.fixedCols(); ++c)
                paintFixedCell(painter, QRect(c * w, r * h, w, h), cells.text(c, r), palette());
    }

private:
    const StringGrid& grid_;
};

}  // namespace

StringGrid::StringGrid(std::unique_ptr<GridCells> cells, QWidget* parent)
    : QTableView(parent), cells_(std::move(cells)) {
    model_ = new GridModel(*cells_, this);
    setHorizontalHeader(new FixedCellsHeader(Qt::Horizontal, *this));
    setVerticalHeader(new FixedCellsHeader(Qt::Vertical, *this));
    setModel(model_);
    setItemDelegate(new ValueCellDelegate(this));
    model_->onFixedChanged = [this] {
        horizontalHeader()->viewport()->update();
        verticalHeader()->viewport()->update();
        if (corner_) corner_->update();
    };

    setCornerButtonEnabled(false);
    corner_ = new FixedCorner(*this);

    setShowGrid(true);
    setWordWrap(false);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                    QAbstractItemView::EditKeyPressed);
    // Tab leaves the grid for the next control instead of walking the cells.
    setTabKeyNavigation(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewport()->setCursor(Qt::PointingHandCursor);
    horizontalHeader()->setCursor(Qt::PointingHandCursor);
    verticalHeader()->setCursor(Qt::PointingHandCursor);

    applySizes();
    connect(qApp, &QApplication::focusChanged, this, &StringGrid::onFocusChanged);
}

StringGrid::~StringGrid() {
    // The model refers to the cells, which go before the view's children do.
    setModel(nullptr);
    delete model_;
}

void StringGrid::setDefaultColWidth(int width) {
    colWidth_ = width;
    applySizes();
}

void StringGrid::setDefaultRowHeight(int height) {
    rowHeight_ = height;
    applySizes();
}

void StringGrid::applySizes() {
    horizontalHeader()->setDefaultSectionSize(colWidth_);
    verticalHeader()->setDefaultSectionSize(rowHeight_);
    horizontalHeader()->setFixedHeight(cells_->fixedRows() * rowHeight_);
    verticalHeader()->setFixedWidth(cells_->fixedCols() * colWidth_);
    updateGeometries();
}

void StringGrid::updateGeometries() {
    QTableView::updateGeometries();
    if (!corner_) return;
    corner_->setGeometry(frameWidth(), frameWidth(), verticalHeader()->width(),
                         horizontalHeader()->height());
    corner_->raise();
}

QPoint StringGrid::currentCell() const {
    const QModelIndex index = currentIndex();
    if (!index.isValid()) return {-1, -1};
    return {index.column() + cells_->fixedCols(), index.row() + cells_->fixedRows()};
}

void StringGrid::setCurrentCell(int col, int row) {
    setCurrentIndex(model_->index(row - cells_->fixedRows(), col - cells_->fixedCols()));
}

void StringGrid::keyPressEvent(QKeyEvent* event) {
    // A blank is typed text like any other character: it opens the cell editor
    // instead of selecting the cell.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier &&
        state() != EditingState && edit(currentIndex(), AnyKeyPressed, event))
        return;
    QTableView::keyPressEvent(event);
}

void StringGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    // Tab in the cell editor leaves the grid, as Tab on the grid does.
    const bool tab = hint == QAbstractItemDelegate::EditNextItem ||
                     hint == QAbstractItemDelegate::EditPreviousItem;
    QTableView::closeEditor(editor, tab ? QAbstractItemDelegate::NoHint : hint);
    if (tab) focusNextPrevChild(hint == QAbstractItemDelegate::EditNextItem);
}

bool StringGrid::owns(QWidget* widget) const {
    return widget && (widget == this || isAncestorOf(widget));
}

void StringGrid::onFocusChanged(QWidget* old, QWidget* now) {
    // now is null when the window is deactivated or a widget goes away: focus has not
    // moved to another control then.
    if (owns(old) && now && !owns(now)) emit exited();
}
