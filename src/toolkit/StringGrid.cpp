#include "toolkit/StringGrid.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QScopeGuard>
#include <QStyle>
#include <QUndoStack>
#include <algorithm>
#include <iterator>
#include <limits>
#include <map>

#include "document/IntegerCells.h"
#include "document/Mirror.h"
#include "document/PasteArea.h"
#include "document/TabularText.h"
#include "document/changes/BlockChange.h"
#include "document/changes/BlocksChange.h"
#include "document/changes/SparseChange.h"
#include "toolkit/Announcement.h"
#include "toolkit/Command.h"
#include "toolkit/FocusExit.h"
#include "toolkit/GridHeaders.h"
#include "toolkit/GridHistory.h"
#include "toolkit/GridModel.h"
#include "toolkit/MessageBox.h"
#include "toolkit/ShownText.h"
#include "toolkit/ValueCellDelegate.h"

StringGrid::StringGrid(std::unique_ptr<GridCells> cells, QWidget* parent)
    : QTableView(parent), cells_(std::move(cells)) {
    model_ = new GridModel(*cells_, this);
    setHorizontalHeader(new FixedCellsHeader(Qt::Horizontal, *this));
    setVerticalHeader(new FixedCellsHeader(Qt::Vertical, *this));
    setModel(model_);
    auto* delegate = new ValueCellDelegate(this);
    delegate->isMarked = [this](const QModelIndex& index) {
        return !marks_.isEmpty() && marks_.contains(index.column() + cells_->fixedCols(),
                                                    index.row() + cells_->fixedRows());
    };
    setItemDelegate(delegate);
    model_->onFixedChanged = [this] {
        horizontalHeader()->viewport()->update();
        verticalHeader()->viewport()->update();
        if (corner_) corner_->update();
    };

    setCornerButtonEnabled(false);
    auto* corner = new FixedCorner(*this);
    corner_ = corner;

    history_ = new GridHistory(*cells_, GridHistory::kDefaultBudget, this);
    history_->onApplied = [this](const CellChange& change) {
        // The marked cells stay marked as their own Delete is undone and redone.
        if (&change != markStep_) endMark();
        notifyOwnChange(change.bounds());
        if (const QRect shown = change.area(); !shown.isEmpty()) selectArea(shown);
    };
    model_->onEdit = [this](int col, int row, const QString& text) {
        RunCommand([&] { editCell(col, row, text); });
    };
    model_->onBulkChange = [this] {
        // A step undone or redone may resize the cells; that is no bulk change of its
        // own.
        if (changing_ || history_->making()) return;
        history_->clear();
        endMark();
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
    // After a new size the marked cells would be other cells.
    connect(model_, &QAbstractItemModel::modelReset, this, &StringGrid::endMark);
    // The table's own fitting asks the model for every header text in its style;
    // the grid fits to what it draws.
    disconnect(horizontalHeader(), &QHeaderView::sectionHandleDoubleClicked, this, nullptr);
    connect(horizontalHeader(), &QHeaderView::sectionHandleDoubleClicked, this,
            [this](int section) { fitColumn(section + cells_->fixedCols()); });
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
    connectScreenReader();
}

void StringGrid::connectScreenReader() {
    // Coming into the grid from another control, a screen reader is told the
    // current cell, as moving in the grid tells it each new one; Qt tells only
    // that the grid has the focus. From the grid's own cell editor it is no return.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if (now != this || (old && isAncestorOf(old)) || cellToldPending_) return;
        // After Qt's own notice of the grid's focus, which comes once this returns:
        // the cell is where the screen reader stays. Focus that passes through more
        // than once on its way in tells it once.
        cellToldPending_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                cellToldPending_ = false;
                const QModelIndex index = currentIndex();
                if (!hasFocus() || !index.isValid()) return;
                QAccessibleEvent event(this, QAccessible::Focus);
                event.setChild(accessibleChild(index));
                QAccessible::updateAccessibility(&event);
                // A screen reader reads a cell by its text, or its whole row, but
                // leaves out which row and column it is in; coming in, the user is
                // told.
                Announce(window(), currentCellText());
            },
            Qt::QueuedConnection);
    });
    // The description tells how the grid works: read out on the first visit, and
    // not again on every return.
    connect(this, &StringGrid::exited, this, [this] { setAccessibleDescription(QString()); });
}

QString StringGrid::currentCellText() {
    const QModelIndex index = currentIndex();
    QAccessibleTableInterface* table =
        QAccessible::queryAccessibleInterface(this)->tableInterface();
    const QString value =
        cells_->text(index.column() + cells_->fixedCols(), index.row() + cells_->fixedRows());
    return QStringLiteral("Zeile %1, Spalte %2, Wert %3")
        .arg(table->rowDescription(index.row()), table->columnDescription(index.column()),
             value.isEmpty() ? QStringLiteral("leer") : ShownText(value, 64));
}

int StringGrid::accessibleChild(const QModelIndex& index) const {
    // The table's children are the corner, the column headers, then each row's
    // header and cells.
    return (index.row() + 1) * (model_->columnCount() + 1) + index.column() + 1;
}

StringGrid::~StringGrid() {
    // The model and the history refer to the cells, which go before the view's
    // children do.
    setModel(nullptr);
    delete model_;
    delete history_;
}

IntegerCells& StringGrid::integerCells() {
    return AsIntegerCells(*cells_);
}

const IntegerCells& StringGrid::integerCells() const {
    return AsIntegerCells(*cells_);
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

void StringGrid::fitColumn(int col) {
    const int section = col - cells_->fixedCols();
    if (section < 0 || section >= model_->columnCount()) return;
    const QFontMetrics metrics = fontMetrics();
    int widest = 0;
    const auto* header = static_cast<const FixedCellsHeader*>(horizontalHeader());
    for (const QString& text : header->shownTexts(section))
        widest = std::max(widest, metrics.horizontalAdvance(text) + FixedCellsHeader::textMargin());
    const int first = std::max(rowAt(0), 0);
    int last = rowAt(viewport()->height() - 1);
    if (last < 0) last = model_->rowCount() - 1;
    const int margin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1);
    for (int row = first; row <= last; ++row)
        widest = std::max(widest, metrics.horizontalAdvance(
                                      ShownText(cells_->text(col, row + cells_->fixedRows()))) +
                                      margin);
    // The cell's grid line takes a pixel of its own.
    horizontalHeader()->resizeSection(section, std::min(widest + 1, viewport()->width()));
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

std::vector<QPoint> StringGrid::markCells(const std::vector<QPoint>& cells) {
    endMark();
    markStep_ = nullptr;
    const QRect values = cells_->valueArea();
    std::vector<QPoint> inside;
    inside.reserve(cells.size());
    std::copy_if(cells.begin(), cells.end(), std::back_inserter(inside),
                 [&](const QPoint& cell) { return values.contains(cell); });
    if (inside.empty()) return inside;
    selectArea(QRect(inside.front(), QSize(1, 1)));
    // In the middle, with what lies around it, rather than at an edge, where
    // another window may well cover it.
    scrollTo(model_->index(inside.front().y() - cells_->fixedRows(),
                           inside.front().x() - cells_->fixedCols()),
             PositionAtCenter);
    marks_.set(inside);
    viewport()->update();
    // The cells are not listed to assistive technology one by one (the selection
    // does not hold them); their number is told once, the current cell as always.
    const qsizetype count = qsizetype(marks_.size());
    Announce(window(), count == 1 ? QStringLiteral("1 Zelle markiert")
                                  : QStringLiteral("%1 Zellen markiert").arg(count));
    return inside;
}

void StringGrid::endMark() {
    if (marks_.isEmpty()) return;
    marks_.clear();
    viewport()->update();
}

bool StringGrid::refusedByMark() {
    // One marked cell is the selected rectangle.
    if (marks_.size() < 2) return false;
    ShowMessage(
        QStringLiteral("Verstreut markierte Zellen lassen sich nicht kopieren, "
                       "ausschneiden oder einfügen."));
    return true;
}

void StringGrid::clearMarked() {
    clearingMark_ = true;
    const auto done = qScopeGuard([this] { clearingMark_ = false; });
    markStep_ = nullptr;
    std::vector<QPoint> targets = marks_.cells();
    if (undirected_ && !MirrorArea(*cells_, QRect(marks_.first(), QSize(1, 1))).isEmpty())
        for (const QPoint& cell : marks_.cells()) targets.push_back(cell.transposed());
    MarkedCells cleared;
    cleared.set(targets);
    // Cells are marked in the matrix grid, whose values are kept sparsely: saving
    // 20,000 of them as texts took 10 ms.
    IntegerCells& cells = integerCells();
    SparseCells saved = cells.cellsAt(cleared.cells());
    SparseCells zeros;
    zeros.values.reserve(saved.values.size());
    for (const SparseCells::Value& value : saved.values) zeros.values.push_back({value.index, 0});
    // After an undo or redo the grid shows the first marked cell, which leaves the
    // mark as it is.
    auto before = std::make_unique<SparseChange>(std::move(saved), cleared.bounds(),
                                                 QRect(marks_.first(), QSize(1, 1)));
    changeCellsIfFits(
        QStringLiteral("Löschen"), before->bytes(), qlonglong(cleared.size()), true,
        before->bounds(),
        [&]() -> std::unique_ptr<CellChange> {
            markStep_ = before.get();
            return std::move(before);
        },
        [&] { cells.restoreCells(zeros); });
}

bool StringGrid::copyToClipboard() {
    QRect area = selectedArea();
    if (area.isEmpty()) return false;
    if (headerLines_ & Qt::Horizontal) area.setTop(0);
    if (headerLines_ & Qt::Vertical) area.setLeft(0);
    const std::optional<QString> text = RangeText(*cells_, area, kMaxClipboardLength);
    if (!text) {
        ShowMessage(QStringLiteral("Der markierte Bereich ist zu groß für die Zwischenablage."));
        return false;
    }
    QGuiApplication::clipboard()->setText(*text);
    return true;
}

void StringGrid::copy() {
    if (refusedByMark()) return;
    copyToClipboard();
}

void StringGrid::cut() {
    if (refusedByMark()) return;
    const QRect area = selectedArea();
    if (!copyToClipboard()) return;
    changeArea(
        QStringLiteral("Ausschneiden"), area, [&] { cells_->fill(area, cells_->clearedText()); },
        true);
}

void StringGrid::clearSelected() {
    if (marks_.size() > 1) {
        clearMarked();
        return;
    }
    const QRect area = selectedArea();
    changeArea(
        QStringLiteral("Löschen"), area, [&] { cells_->fill(area, cells_->clearedText()); }, true);
}

void StringGrid::paste() {
    if (refusedByMark()) return;
    const QString text = QGuiApplication::clipboard()->text();
    const TabularText table(text);
    const PasteTarget target =
        PasteArea(selectedArea(), QSize(table.colCount(), table.rowCount()), cells_->valueArea());
    if (target.area.isEmpty()) return;
    const bool made = changeArea(
        QStringLiteral("Einfügen"), target.area, [&] { PasteFields(*cells_, table, target); },
        target.fill);
    if (made) selectArea(target.area);
}

void StringGrid::undo() {
    history_->undo();
}

void StringGrid::redo() {
    history_->redo();
}

void StringGrid::setUndirected(bool on) {
    if (undirected_ == on) return;
    undirected_ = on;
    emit undirectedChanged(on);
}

QUndoStack& StringGrid::undoStack() {
    return history_->stack();
}

void StringGrid::editCell(int col, int row, const QString& text) {
    history_->finishPending();
    if (cells_->text(col, row) == text) return;
    changeArea(QStringLiteral("Eingabe"), QRect(col, row, 1, 1),
               [&] { cells_->setTextQuietly(col, row, text); });
}

bool StringGrid::changeArea(const QString& text, const QRect& area,
                            const std::function<void()>& change, bool uniform) {
    if (area.isEmpty()) return false;
    history_->finishPending();
    const QRect mirror = undirected_ ? MirrorArea(*cells_, area) : QRect();
    const bool mirrored = !mirror.isEmpty() && !area.contains(mirror);
    // The cells as they are, when they fit the history; finding out keeps them.
    const std::size_t budget =
        history_->budget() - std::min(history_->budget(), sizeof(BlocksChange));
    std::vector<SavedArea> saved;
    std::size_t bytes = 0;
    for (const QRect& rect : mirrored ? std::vector<QRect>{area, mirror} : std::vector{area}) {
        std::optional<SavedArea> part = SavedArea::saveWithin(*cells_, rect, budget - bytes);
        if (!part) {
            saved.clear();
            bytes = std::numeric_limits<std::size_t>::max();
            break;
        }
        bytes += part->bytes();
        saved.push_back(std::move(*part));
    }
    qlonglong count = qlonglong(area.width()) * area.height();
    if (mirrored) count *= 2;
    return changeCellsIfFits(
        text, bytes, count, true, mirrored ? area | mirror : area,
        [&]() -> std::unique_ptr<CellChange> {
            if (!mirrored) return std::make_unique<BlockChange>(std::move(saved.front()));
            return std::make_unique<BlocksChange>(std::move(saved));
        },
        [&] {
            change();
            if (!mirror.isEmpty()) WriteMirror(*cells_, area, uniform);
        });
}

bool StringGrid::askUndoable(qlonglong cellCount) {
    return AskQuestion(QStringLiteral("Diese Änderung betrifft %1 Zellen und kann nicht rückgängig "
                                      "gemacht werden. Trotzdem ausführen?")
                           .arg(QLocale(QLocale::German).toString(cellCount)));
}

bool StringGrid::changeCellsIfFits(const QString& text, std::size_t bytes, qlonglong cellCount,
                                   bool ask, const QRect& area,
                                   const std::function<std::unique_ptr<CellChange>()>& before,
                                   const std::function<void()>& change) {
    history_->finishPending();
    // Other cells may be where the marked ones were.
    if (!clearingMark_) endMark();
    if (history_->fits(bytes)) {
        changeCells(text, before(), change);
        return true;
    }
    if (ask && !askUndoable(cellCount)) return false;
    // Nothing before this step could be undone after it.
    history_->clear();
    changing_ = true;
    const auto done = qScopeGuard([&] { notifyOwnChange(area); });
    change();
    return true;
}

void StringGrid::changeCells(const QString& text, std::unique_ptr<CellChange> before,
                             const std::function<void()>& change) {
    if (!clearingMark_) endMark();
    const auto done = qScopeGuard([this, area = before->bounds()] { notifyOwnChange(area); });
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

void StringGrid::notifyOwnChange(const QRect& area) {
    changing_ = true;
    cells_->notifyValuesChanged(area);
    changing_ = false;
    emit edited();
}

void StringGrid::moveCurrent(int rows) {
    const QModelIndex index = currentIndex();
    if (!index.isValid()) return;
    const int row = std::clamp(index.row() + rows, 0, model_->rowCount() - 1);
    setCurrentIndex(model_->index(row, index.column()));
}

namespace {

// A key that runs a grid command: one of the platform's standard keys, or a
// combination that runs it on every platform.
struct CommandKey {
    CommandKey(QKeySequence::StandardKey key) : standard(key) {}
    CommandKey(QKeyCombination key) : combination(key) {}

    bool matches(const QKeyEvent* event) const {
        return standard != QKeySequence::UnknownKey ? event->matches(standard)
                                                    : event->keyCombination() == combination;
    }

    QKeySequence sequence() const {
        return standard != QKeySequence::UnknownKey ? QKeySequence(standard)
                                                    : QKeySequence(combination);
    }

    QKeySequence::StandardKey standard = QKeySequence::UnknownKey;
    QKeyCombination combination;
};

}  // namespace

// One editing command: its caption as the context menu shows it, the keys that run
// it (the menu names the first), and what it does. The menu and the key handling
// are both made from one table of them, so they cannot disagree.
struct StringGrid::EditCommand {
    const char* caption;
    std::vector<CommandKey> keys;
    void (StringGrid::*run)();
    // Whether the menu offers the command now; always when there is no test.
    bool (StringGrid::*available)() = nullptr;
    bool separatorAfter = false;
};

const std::vector<StringGrid::EditCommand>& StringGrid::editCommands() {
    static const std::vector<EditCommand> commands{
        {.caption = "Rückgängig",
         .keys = {QKeySequence::Undo},
         .run = &StringGrid::undo,
         .available = &StringGrid::canUndo},
        {.caption = "Wiederholen",
         .keys = {QKeyCombination(Qt::ControlModifier, Qt::Key_Y), QKeySequence::Redo,
                  QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z)},
         .run = &StringGrid::redo,
         .available = &StringGrid::canRedo,
         .separatorAfter = true},
        {.caption = "Ausschneiden", .keys = {QKeySequence::Cut}, .run = &StringGrid::cut},
        {.caption = "Kopieren", .keys = {QKeySequence::Copy}, .run = &StringGrid::copy},
        {.caption = "Einfügen",
         .keys = {QKeySequence::Paste},
         .run = &StringGrid::paste,
         .available = &StringGrid::canPaste},
        {.caption = "Löschen", .keys = {QKeySequence::Delete}, .run = &StringGrid::clearSelected},
    };
    return commands;
}

void StringGrid::createActions() {
    // The keys are handled by keyPressEvent; the menu only names them (after the
    // tab, QMenu's column for keys).
    for (const EditCommand& command : editCommands()) {
        auto* action = new QAction(
            QString::fromUtf8(command.caption) + u'\t' + KeyText(command.keys.front().sequence()),
            this);
        connect(action, &QAction::triggered, this,
                [this, run = command.run] { RunCommand([this, run] { (this->*run)(); }); });
        actions_.push_back(action);
    }
}

void StringGrid::addCommand(const WindowCommand& command) {
    const QString keyText = !command.keyText.isEmpty() ? command.keyText
                            : command.keys.empty()     ? QString()
                                                       : KeyText(command.keys.front());
    auto* action =
        new QAction(keyText.isEmpty() ? command.caption : command.caption + u'\t' + keyText, this);
    action->setCheckable(bool(command.checked));
    connect(action, &QAction::triggered, this, [run = command.run] { RunCommand(run); });
    windowCommands_.push_back({command.keys, action, command.checked, command.submenu});
}

void StringGrid::goToCell(int col, int row) {
    setCurrentCell(col, row);
    scrollTo(currentIndex());
}

bool StringGrid::canUndo() {
    return undoStack().canUndo();
}

bool StringGrid::canRedo() {
    return undoStack().canRedo();
}

bool StringGrid::canPaste() {
    return !QGuiApplication::clipboard()->text().isEmpty();
}

void StringGrid::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    const std::vector<EditCommand>& commands = editCommands();
    for (std::size_t i = 0; i < commands.size(); ++i) {
        QAction* action = actions_[i];
        if (commands[i].available) action->setEnabled((this->*commands[i].available)());
        menu.addAction(action);
        if (commands[i].separatorAfter) menu.addSeparator();
    }
    if (!windowCommands_.empty()) menu.addSeparator();
    std::map<QString, QMenu*> submenus;
    for (const WindowAction& command : windowCommands_) {
        if (command.checked) command.action->setChecked(command.checked());
        if (command.submenu.isEmpty()) {
            menu.addAction(command.action);
            continue;
        }
        QMenu*& submenu = submenus[command.submenu];
        if (!submenu) submenu = menu.addMenu(command.submenu);
        submenu->addAction(command.action);
    }
    menu.exec(event->globalPos());
}

bool StringGrid::editingShortcut(QKeyEvent* event) {
    for (const WindowAction& command : windowCommands_) {
        const auto& keys = command.keys;
        if (std::find(keys.begin(), keys.end(), event->keyCombination()) == keys.end()) continue;
        command.action->trigger();
        return true;
    }
    for (const EditCommand& command : editCommands()) {
        for (const CommandKey& key : command.keys) {
            if (!key.matches(event)) continue;
            RunCommand([this, run = command.run] { (this->*run)(); });
            return true;
        }
    }
    return false;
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
    const QPoint edited = currentCell();
    QTableView::closeEditor(editor, tab ? QAbstractItemDelegate::NoHint : hint);
    if (tab) focusNextPrevChild(hint == QAbstractItemDelegate::EditNextItem);
    // Enter in the editor commits (SubmitModelCache) and moves on to the cell below.
    if (hint != QAbstractItemDelegate::SubmitModelCache) return;
    moveCurrent(1);
    // The focus has gone on; what was stored is said after the new cell.
    const QString stored = cells_->text(edited.x(), edited.y());
    Announce(window(), stored.isEmpty()
                           ? QStringLiteral("Zelle geleert")
                           : QStringLiteral("%1 gespeichert").arg(ShownText(stored, 64)));
}

void StringGrid::selectionChanged(const QItemSelection& selected,
                                  const QItemSelection& deselected) {
    // QTableView's own version lists every selected cell to tell assistive
    // technology of the first one: 10^8 cells, 2.4 GB, after Ctrl+A on 9999 nodes.
    // The first cell of each range tells the same at no cost.
    QAbstractItemView::selectionChanged(selected, deselected);
    endMark();
    if (!QAccessible::isActive()) return;
    const auto announce = [this](const QItemSelection& ranges, QAccessible::Event kind) {
        if (ranges.isEmpty()) return;
        const QItemSelectionRange& range = ranges.first();
        QAccessibleEvent event(this, kind);
        event.setChild(accessibleChild(range.topLeft()));
        QAccessible::updateAccessibility(&event);
    };
    announce(selected, QAccessible::SelectionAdd);
    announce(deselected, QAccessible::SelectionRemove);
}

void StringGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    endMark();
}
