#pragma once

#include <QTableView>
#include <functional>
#include <memory>
#include <vector>

#include "document/GridCells.h"
#include "document/changes/CellChange.h"
#include "toolkit/MarkedCells.h"

class GridHistory;
class GridModel;
class IntegerCells;
class QAction;
class QUndoStack;

// A string grid: texts addressed as (column, row) from 0, the first fixed columns
// and rows drawn as headers that never scroll away, value cells edited in place.
// The texts live in a GridCells store; the view draws only what is visible, so the
// grid stays fast whatever its size.
//
// Editing works as in a spreadsheet: Ctrl+C, Ctrl+X, Ctrl+V and Delete on the
// selected cells as tab-separated text, Ctrl+Z and Ctrl+Y (Ctrl+Shift+Z) through
// an undo history of bounded memory, Enter commits and moves down, F2 edits.
// Clicking a fixed cell selects its column or row, the corner selects everything.
//
// The view holds its parts: the model of the value cells (GridModel), the fixed
// rows, columns and corner drawn from the store (GridHeaders), and the painting of
// the value cells (ValueCellDelegate).
class StringGrid : public QTableView {
    Q_OBJECT
public:
    StringGrid(std::unique_ptr<GridCells> cells, QWidget* parent = nullptr);
    ~StringGrid() override;

    GridCells& cells() { return *cells_; }
    const GridCells& cells() const { return *cells_; }
    // The cells of a grid of integer cells (the matrix grid); throws
    // std::bad_cast for a grid of other cells.
    IntegerCells& integerCells();
    const IntegerCells& integerCells() const;

    QString cell(int col, int row) const { return cells_->text(col, row); }
    void setCell(int col, int row, const QString& text) { cells_->setText(col, row, text); }

    // Every column's width, the fixed ones included, and every row's height.
    void setDefaultColWidth(int width);
    void setDefaultRowHeight(int height);
    int defaultColWidth() const { return colWidth_; }
    int defaultRowHeight() const { return rowHeight_; }

    // Fits value column col (grid coordinates) to its widest text on the screen: its
    // fixed texts and those of the rows in view, as a double click on the column's
    // edge in the fixed rows does. At most as wide as the view.
    void fitColumn(int col);

    // The cell (column, row) that holds the cursor, or (-1, -1).
    QPoint currentCell() const;
    void setCurrentCell(int col, int row);

    // The selected value cells in grid coordinates (the current cell when nothing is
    // selected), and selecting such a rectangle.
    QRect selectedArea() const;
    void selectArea(const QRect& area);

    // Makes (col, row) the current cell and scrolls it into view.
    void goToCell(int col, int row);

    // Marks value cells here and there (grid coordinates; others are left out), as
    // a path or a spanning forest shows them: they look selected, without being
    // part of the selection, which holds the first of them only. The first becomes
    // the current cell and is scrolled into the middle of the view. The mark ends
    // when the selection or the current cell changes, when the grid takes a new
    // size, and with any change of the cells but the mark's own Delete and its undo
    // and redo. While more than one cell is marked, Delete clears exactly the marked
    // ones; copying, cutting and pasting, which need a rectangle, refuse. Returns the
    // cells marked, in the order given.
    std::vector<QPoint> markCells(const std::vector<QPoint>& cells);
    const MarkedCells& markedCells() const { return marks_; }

    // A command of the window that holds the grid: offered after the editing
    // commands in the context menu, with the name of its first key after its
    // caption (keyText, when given, instead), and run by
    // every key of keys (none: the menu only) while the grid has the focus. For a
    // command that switches a state on and off, checked tells the state, which the
    // menu shows.
    struct WindowCommand {
        QString caption;
        QString keyText;
        std::vector<QKeyCombination> keys;
        std::function<void()> run;
        std::function<bool()> checked = nullptr;
        // Commands of the same submenu go together into a menu of that title.
        QString submenu = {};
    };
    void addCommand(const WindowCommand& command);

    // Undirected editing of a square grid: while it is on, every edit, paste, cut
    // and delete writes the mirror image of its cells (column and row swapped) as
    // well, in the same step.
    bool isUndirected() const { return undirected_; }
    void setUndirected(bool on);

    void copy();
    void cut();
    void paste();
    void clearSelected();
    void undo();
    void redo();

    // Changes cells through change() as one step of the history; before holds the
    // cells' present texts. Bulk changes made otherwise (a new layout, a document
    // shown anew) start a fresh history.
    void changeCells(const QString& text, std::unique_ptr<CellChange> before,
                     const std::function<void()>& change);

    // Changes cells through change() as one step when a step of bytes fits the
    // history, its change made by before() (only then). Otherwise the change cannot
    // be undone: with ask, the user is asked first (see askUndoable); then the
    // history is forgotten. area holds the cells changed. Returns whether the change
    // was made.
    bool changeCellsIfFits(const QString& text, std::size_t bytes, qlonglong cellCount, bool ask,
                           const QRect& area,
                           const std::function<std::unique_ptr<CellChange>()>& before,
                           const std::function<void()>& change);
    // Asks whether a change of cellCount cells that cannot be undone is to be made.
    static bool askUndoable(qlonglong cellCount);

    QUndoStack& undoStack();
    GridHistory& history() { return *history_; }

    // The longest text copy() puts on the clipboard.
    static constexpr qsizetype kMaxClipboardLength = qsizetype(32) << 20;

signals:
    // Keyboard focus went from the grid (or its cell editor) to another control of
    // its window (see FocusExit).
    void exited();
    // The user changed cells through the grid's own editing, undo and redo included.
    void edited();
    // Undirected editing went on or off.
    void undirectedChanged(bool on);

protected:
    void updateGeometries() override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void selectionChanged(const QItemSelection& selected,
                          const QItemSelection& deselected) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    struct EditCommand;
    // The editing commands in the order of the context menu.
    static const std::vector<EditCommand>& editCommands();

    void applySizes();
    // What a screen reader hears of the grid beyond what Qt tells it.
    void connectScreenReader();
    // The accessible table's child that stands for the value cell at index.
    int accessibleChild(const QModelIndex& index) const;
    // The current cell for a screen reader: its row and column header and its text.
    QString currentCellText();
    void createActions();
    bool copyToClipboard();
    // Runs the command whose key event is; returns whether there was one.
    bool editingShortcut(QKeyEvent* event);
    bool canUndo();
    bool canRedo();
    bool canPaste();
    void moveCurrent(int rows);
    // A changed cell's text through the cell editor.
    void editCell(int col, int row, const QString& text);
    // Changes the value cells of area as one step; asks first when the step is too
    // large to be undone. Returns whether it was made.
    // With uniform, change() writes one text into every cell of area.
    bool changeArea(const QString& text, const QRect& area, const std::function<void()>& change,
                    bool uniform = false);
    // Repaints area after a change the grid made itself, keeping the history.
    void notifyOwnChange(const QRect& area);
    // Ends the mark, repainting what it showed.
    void endMark();
    // Delete while cells here and there are marked: clears them (and their mirror
    // images in undirected editing) as one step.
    void clearMarked();
    // Whether cells here and there are marked, which a rectangle's command cannot
    // take; the user is told so.
    bool refusedByMark();

    std::unique_ptr<GridCells> cells_;
    GridModel* model_ = nullptr;
    QWidget* corner_ = nullptr;
    GridHistory* history_ = nullptr;
    // The menu's actions, one for each of editCommands().
    std::vector<QAction*> actions_;
    // The window's commands, after them.
    struct WindowAction {
        std::vector<QKeyCombination> keys;
        QAction* action;
        std::function<bool()> checked;
        QString submenu;
    };
    std::vector<WindowAction> windowCommands_;
    MarkedCells marks_;
    // The step of the marked cells' own Delete, and that Delete under way: the mark
    // stays shown for them, and ends with any other change of the cells.
    const CellChange* markStep_ = nullptr;
    bool clearingMark_ = false;
    bool undirected_ = false;
    bool changing_ = false;         // the grid's own change is under way
    bool cellToldPending_ = false;  // the current cell is about to be told on entering
    // Whole columns (Horizontal) or rows (Vertical) selected through their fixed
    // cells, or both through the corner: copy() takes those fixed cells along.
    Qt::Orientations headerLines_;
    int colWidth_ = 64;
    int rowHeight_ = 24;
};
