#include "toolkit/StringGrid.h"

#include <QAbstractTableModel>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QScopeGuard>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QUndoStack>
#include <algorithm>
#include <limits>

#include "document/TabularText.h"
#include "toolkit/Command.h"
#include "toolkit/FocusExit.h"
#include "toolkit/GridHistory.h"
#include "toolkit/MessageBox.h"
#include "toolkit/ShownText.h"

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
    // The display text, which painting and assistive technology read, is shortened;
    // the editor gets the whole text.
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
        const QString text =
            cells_.text(index.column() + cells_.fixedCols(), index.row() + cells_.fixedRows());
        return role == Qt::DisplayRole ? ShownText(text) : text;
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (!index.isValid() || role != Qt::EditRole) return false;
        const int col = index.column() + cells_.fixedCols();
        const int row = index.row() + cells_.fixedRows();
        if (onEdit)
            onEdit(col, row, value.toString());
        else
            cells_.setText(col, row, value.toString());
        return true;
    }
    // The fixed texts across a value column or row, for assistive technology:
    // "B 2" above node 2's column of the matrix grid.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (role != Qt::DisplayRole) return {};
        QStringList texts;
        if (orientation == Qt::Horizontal) {
            for (int r = 0; r < cells_.fixedRows(); ++r)
                texts << ShownText(cells_.text(section + cells_.fixedCols(), r));
        } else {
            for (int c = 0; c < cells_.fixedCols(); ++c)
                texts << ShownText(cells_.text(c, section + cells_.fixedRows()));
        }
        return ShownText(texts.join(u' '));
    }
    Qt::ItemFlags flags(const QModelIndex&) const override {
        return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
    }

    std::function<void()> onFixedChanged;
    std::function<void()> onBulkChange;
    std::function<void(int col, int row, const QString& text)> onEdit;

private:
    void cellsResized() override {
        beginResetModel();
        endResetModel();
        if (onFixedChanged) onFixedChanged();
        if (onBulkChange) onBulkChange();
    }
    void valuesChanged() override {
        if (cells_.valueCols() > 0 && cells_.valueRows() > 0)
            emit dataChanged(index(0, 0), index(cells_.valueRows() - 1, cells_.valueCols() - 1));
        if (onBulkChange) onBulkChange();
    }
    void valueChanged(int col, int row) override {
        const QModelIndex i = index(row, col);
        emit dataChanged(i, i);
    }
    void fixedChanged() override {
        if (cells_.valueCols() > 0)
            emit headerDataChanged(Qt::Horizontal, 0, cells_.valueCols() - 1);
        if (cells_.valueRows() > 0) emit headerDataChanged(Qt::Vertical, 0, cells_.valueRows() - 1);
        if (onFixedChanged) onFixedChanged();
    }

    GridCells& cells_;
};

namespace {

// Enough characters to fill any cell: a longer text is shortened before it is
// measured, so a name of megabytes paints as fast as a short one.
constexpr qsizetype kMaxPaintedLength = 256;

QRect fixedTextRect(const QRect& cell) {
    return cell.adjusted(2, 0, -2, 0);
}

// text as it fits into width, with "…" where it had to be shortened.
QString fittedText(const QString& text, const QFontMetrics& metrics, int width) {
    const QString shown = ShownText(text, kMaxPaintedLength);
    return metrics.horizontalAdvance(shown) <= width
               ? shown
               : metrics.elidedText(shown, Qt::ElideRight, width);
}

bool fits(const QString& text, const QFontMetrics& metrics, int width) {
    return text.size() <= kMaxPaintedLength && metrics.horizontalAdvance(text) <= width;
}

// Shows the whole text of a cell that could only be drawn shortened; hides the
// tooltip otherwise.
void showCellToolTip(const QPoint& globalPos, const QString& text, bool shortened,
                     QWidget* widget) {
    if (shortened)
        QToolTip::showText(globalPos, PlainToolTip(text), widget);
    else
        QToolTip::hideText();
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
                     fittedText(text, painter.fontMetrics(), textRect.width()));
}

// The fixed rows (horizontal) or fixed columns (vertical), one section per value
// column or row, each section painting all fixed cells across it.
class FixedCellsHeader : public QHeaderView {
public:
    FixedCellsHeader(Qt::Orientation orientation, const StringGrid& grid)
        : QHeaderView(orientation, const_cast<StringGrid*>(&grid)), grid_(grid) {
        // A press selects the column or row, as in a spreadsheet.
        setSectionsClickable(true);
        setHighlightSections(false);
        setMinimumSectionSize(1);
        setSectionResizeMode(QHeaderView::Fixed);
    }

protected:
    bool viewportEvent(QEvent* event) override {
        if (event->type() != QEvent::ToolTip) return QHeaderView::viewportEvent(event);
        const auto* help = static_cast<QHelpEvent*>(event);
        const GridCells& cells = grid_.cells();
        const int section = logicalIndexAt(help->pos());
        QString text;
        int width = 0;
        if (section >= 0 && orientation() == Qt::Horizontal) {
            const int row = help->pos().y() / grid_.defaultRowHeight();
            if (row < cells.fixedRows()) text = cells.text(section + cells.fixedCols(), row);
            width = sectionSize(section);
        } else if (section >= 0) {
            const int col = help->pos().x() / grid_.defaultColWidth();
            if (col < cells.fixedCols()) text = cells.text(col, section + cells.fixedRows());
            width = grid_.defaultColWidth();
        }
        const int textWidth = fixedTextRect(QRect(0, 0, width, 1)).width();
        showCellToolTip(help->globalPos(), text, !fits(text, fontMetrics(), textWidth), viewport());
        return true;
    }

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
        const QRect textRect = textRectOf(option);
        const QString shown = fittedText(text, option.fontMetrics, textRect.width());
        QPalette::ColorGroup group = QPalette::Normal;
        if (!(option.state & QStyle::State_Enabled))
            group = QPalette::Disabled;
        else if (!(option.state & QStyle::State_Active))
            group = QPalette::Inactive;
        painter->setPen(option.palette.color(group, QPalette::Text));
        const Qt::Alignment align = QStyle::visualAlignment(option.direction, Qt::AlignLeft);
        painter->drawText(textRect, int(align | Qt::AlignVCenter | Qt::TextSingleLine), shown);
    }

    // Cells and names may be of any length; the line edit would cut them at 32767
    // characters.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            line->setMaxLength(std::numeric_limits<int>::max());
        return editor;
    }

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        if (event->type() != QEvent::ToolTip)
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        const QString text = index.data(Qt::EditRole).toString();
        showCellToolTip(event->globalPos(), text,
                        !fits(text, option.fontMetrics, textRectOf(option).width()),
                        view->viewport());
        return true;
    }

private:
    static QRect textRectOf(const QStyleOptionViewItem& option) {
        const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
        const int margin =
            style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option.widget) + 1;
        return option.rect.adjusted(margin, 0, -margin, 0);
    }
};

// The cells where fixed rows and fixed columns meet.
class FixedCorner : public QWidget {
public:
    explicit FixedCorner(StringGrid& grid) : QWidget(&grid), grid_(grid) {}

    std::function<void()> onPressed;

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (onPressed) onPressed();
        event->accept();
    }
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
    auto* corner = new FixedCorner(*this);
    corner_ = corner;

    history_ = new GridHistory(*cells_, GridHistory::kDefaultBudget, this);
    history_->onApplied = [this](const QRect& area) {
        notifyOwnChange();
        if (!area.isEmpty()) selectArea(area);
    };
    model_->onEdit = [this](int col, int row, const QString& text) {
        RunCommand([&] { editCell(col, row, text); });
    };
    model_->onBulkChange = [this] {
        if (!changing_) history_->clear();
    };
    corner->onPressed = [this] {
        selectAll();
        headerLines_ = Qt::Horizontal | Qt::Vertical;
    };
    // After the view's own handlers have selected the column or row.
    for (QHeaderView* header : {horizontalHeader(), verticalHeader()}) {
        const Qt::Orientation lines = header->orientation();
        const auto mark = [this, lines] { headerLines_ = lines; };
        connect(header, &QHeaderView::sectionPressed, this, mark);
        connect(header, &QHeaderView::sectionEntered, this, mark);
    }
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { headerLines_ = {}; });
    createActions();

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
    connect(new FocusExit(this), &FocusExit::exited, this, &StringGrid::exited);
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

QRect StringGrid::selectedArea() const {
    QRect area;
    for (const QItemSelectionRange& range : selectionModel()->selection())
        area |= QRect(QPoint(range.left(), range.top()), QPoint(range.right(), range.bottom()));
    if (area.isEmpty()) {
        const QModelIndex index = currentIndex();
        if (!index.isValid()) return {};
        area = QRect(index.column(), index.row(), 1, 1);
    }
    return area.translated(cells_->fixedCols(), cells_->fixedRows());
}

void StringGrid::selectArea(const QRect& area) {
    const QRect values = area.translated(-cells_->fixedCols(), -cells_->fixedRows());
    const QModelIndex first = model_->index(values.top(), values.left());
    selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
    selectionModel()->select(QItemSelection(first, model_->index(values.bottom(), values.right())),
                             QItemSelectionModel::ClearAndSelect);
    scrollTo(first);
}

bool StringGrid::copyToClipboard() {
    QRect area = selectedArea();
    if (area.isEmpty()) return false;
    if (headerLines_ & Qt::Horizontal) area.setTop(0);
    if (headerLines_ & Qt::Vertical) area.setLeft(0);
    // Every cell ends in a tab or a line break: a range of more cells than the
    // clipboard takes characters is refused before any text is built.
    const bool tooLarge = qint64(area.width()) * area.height() > kMaxClipboardLength;
    const std::optional<QString> text =
        tooLarge ? std::nullopt : RangeText(*cells_, area, kMaxClipboardLength);
    if (!text) {
        ShowMessage(QStringLiteral("Der markierte Bereich ist zu groß für die Zwischenablage."));
        return false;
    }
    QGuiApplication::clipboard()->setText(*text);
    return true;
}

void StringGrid::copy() {
    copyToClipboard();
}

void StringGrid::cut() {
    const QRect area = selectedArea();
    if (!copyToClipboard()) return;
    changeArea(QStringLiteral("Ausschneiden"), area,
               [&] { cells_->fill(area, cells_->clearedText()); });
}

void StringGrid::clearSelected() {
    const QRect area = selectedArea();
    changeArea(QStringLiteral("Löschen"), area, [&] { cells_->fill(area, cells_->clearedText()); });
}

void StringGrid::paste() {
    const QString text = QGuiApplication::clipboard()->text();
    const TabularText table(text);
    const QRect selected = selectedArea();
    if (table.rowCount() == 0 || selected.isEmpty()) return;
    // One value fills a larger selection; a block goes from the selection's first
    // cell, as far as the value cells reach.
    const bool fill = table.rowCount() == 1 && table.colCount() == 1 &&
                      (selected.width() > 1 || selected.height() > 1);
    const QRect area = fill ? selected
                            : QRect(selected.topLeft(), QSize(table.colCount(), table.rowCount())) &
                                  cells_->valueArea();
    const bool made = changeArea(QStringLiteral("Einfügen"), area, [&] {
        table.forEachField([&](int row, int col, QStringView field) {
            if (fill) {
                cells_->fill(area, field);
                return;
            }
            const QPoint cell = area.topLeft() + QPoint(col, row);
            if (area.contains(cell)) cells_->setTextQuietly(cell.x(), cell.y(), field);
        });
    });
    if (made) selectArea(area);
}

void StringGrid::undo() {
    history_->stack().undo();
}

void StringGrid::redo() {
    history_->stack().redo();
}

QUndoStack& StringGrid::undoStack() {
    return history_->stack();
}

void StringGrid::editCell(int col, int row, const QString& text) {
    if (cells_->text(col, row) == text) return;
    changeArea(QStringLiteral("Eingabe"), QRect(col, row, 1, 1),
               [&] { cells_->setTextQuietly(col, row, text); });
}

bool StringGrid::changeArea(const QString& text, const QRect& area,
                            const std::function<void()>& change) {
    if (area.isEmpty()) return false;
    if (history_->fits(BlockChange::bytesFor(area))) {
        changeCells(text, std::make_unique<BlockChange>(cells_->saveBlock(area)), change);
        return true;
    }
    const qlonglong count = qlonglong(area.width()) * area.height();
    if (!AskQuestion(QStringLiteral("Diese Änderung betrifft %1 Zellen und kann nicht rückgängig "
                                    "gemacht werden. Trotzdem ausführen?")
                         .arg(QLocale(QLocale::German).toString(count))))
        return false;
    // Nothing before this step could be undone after it.
    history_->clear();
    changing_ = true;
    const auto done = qScopeGuard([this] { notifyOwnChange(); });
    change();
    return true;
}

void StringGrid::changeCells(const QString& text, std::unique_ptr<CellChange> before,
                             const std::function<void()>& change) {
    const auto done = qScopeGuard([this] { notifyOwnChange(); });
    changing_ = true;
    try {
        change();
    } catch (...) {
        // A change cut short is taken back whole.
        before->swap(*cells_);
        throw;
    }
    history_->record(text, std::move(before));
}

void StringGrid::notifyOwnChange() {
    changing_ = true;
    cells_->notifyValuesChanged();
    changing_ = false;
    emit edited();
}

void StringGrid::moveCurrent(int rows) {
    const QModelIndex index = currentIndex();
    if (!index.isValid()) return;
    const int row = std::clamp(index.row() + rows, 0, model_->rowCount() - 1);
    setCurrentIndex(model_->index(row, index.column()));
}

void StringGrid::createActions() {
    // The keys are handled by keyPressEvent; the menu only names them, in German
    // (after the tab, QMenu's column for keys).
    const auto action = [this](const char* text, void (StringGrid::*run)()) {
        auto* item = new QAction(QString::fromUtf8(text), this);
        connect(item, &QAction::triggered, this,
                [this, run] { RunCommand([this, run] { (this->*run)(); }); });
        return item;
    };
    undoAction_ = action("Rückgängig\tStrg+Z", &StringGrid::undo);
    redoAction_ = action("Wiederholen\tStrg+Y", &StringGrid::redo);
    cutAction_ = action("Ausschneiden\tStrg+X", &StringGrid::cut);
    copyAction_ = action("Kopieren\tStrg+C", &StringGrid::copy);
    pasteAction_ = action("Einfügen\tStrg+V", &StringGrid::paste);
    deleteAction_ = action("Löschen\tEntf", &StringGrid::clearSelected);
}

void StringGrid::contextMenuEvent(QContextMenuEvent* event) {
    undoAction_->setEnabled(undoStack().canUndo());
    redoAction_->setEnabled(undoStack().canRedo());
    pasteAction_->setEnabled(!QGuiApplication::clipboard()->text().isEmpty());
    QMenu menu(this);
    menu.addActions({undoAction_, redoAction_});
    menu.addSeparator();
    menu.addActions({cutAction_, copyAction_, pasteAction_, deleteAction_});
    menu.exec(event->globalPos());
}

bool StringGrid::editingShortcut(QKeyEvent* event) {
    void (StringGrid::*run)() = nullptr;
    if (event->matches(QKeySequence::Cut))
        run = &StringGrid::cut;
    else if (event->matches(QKeySequence::Copy))
        run = &StringGrid::copy;
    else if (event->matches(QKeySequence::Paste))
        run = &StringGrid::paste;
    else if (event->matches(QKeySequence::Delete))
        run = &StringGrid::clearSelected;
    else if (event->matches(QKeySequence::Undo))
        run = &StringGrid::undo;
    else if (event->matches(QKeySequence::Redo) ||
             event->keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_Y) ||
             event->keyCombination() ==
                 QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z))
        run = &StringGrid::redo;
    if (!run) return false;
    RunCommand([this, run] { (this->*run)(); });
    return true;
}

void StringGrid::keyPressEvent(QKeyEvent* event) {
    if (state() != EditingState && editingShortcut(event)) return;
    // Enter moves down (with Shift up), as it does after an edit.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        state() != EditingState) {
        moveCurrent(event->modifiers() & Qt::ShiftModifier ? -1 : 1);
        return;
    }
    // A blank is typed text like any other character: it opens the cell editor
    // instead of selecting the cell.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier &&
        state() != EditingState && edit(currentIndex(), AnyKeyPressed, event))
        return;
    QTableView::keyPressEvent(event);
}

bool StringGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    if (!QTableView::edit(index, trigger, event)) return false;
    // F2 and a double click continue the text, with the cursor after it, instead of
    // replacing it.
    if (trigger == EditKeyPressed || trigger == DoubleClicked) {
        for (auto* line : viewport()->findChildren<QLineEdit*>()) {
            line->deselect();
            line->end(false);
        }
    }
    return true;
}

void StringGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    // Tab in the cell editor leaves the grid, as Tab on the grid does.
    const bool tab = hint == QAbstractItemDelegate::EditNextItem ||
                     hint == QAbstractItemDelegate::EditPreviousItem;
    QTableView::closeEditor(editor, tab ? QAbstractItemDelegate::NoHint : hint);
    if (tab) focusNextPrevChild(hint == QAbstractItemDelegate::EditNextItem);
    // Enter in the editor commits (SubmitModelCache) and moves on to the cell below.
    if (hint == QAbstractItemDelegate::SubmitModelCache) moveCurrent(1);
}

void StringGrid::selectionChanged(const QItemSelection& selected,
                                  const QItemSelection& deselected) {
    // QTableView's own version lists every selected cell to tell assistive
    // technology of the first one: 10^8 cells, 2.4 GB, after Ctrl+A on 9999 nodes.
    // The first cell of each range tells the same at no cost.
    QAbstractItemView::selectionChanged(selected, deselected);
    if (!QAccessible::isActive()) return;
    const auto announce = [this](const QItemSelection& ranges, QAccessible::Event kind) {
        if (ranges.isEmpty()) return;
        const QItemSelectionRange& range = ranges.first();
        // The table's children are the corner, the column headers, then each row's
        // header and cells.
        QAccessibleEvent event(this, kind);
        event.setChild((range.top() + 1) * (model_->columnCount() + 1) + range.left() + 1);
        QAccessible::updateAccessibility(&event);
    };
    announce(selected, QAccessible::SelectionAdd);
    announce(deselected, QAccessible::SelectionRemove);
}
