#pragma once

#include <QObject>
#include <QUndoStack>
#include <functional>
#include <memory>

#include "document/changes/CellChange.h"

// The undo history of a grid's value cells, one step per user action, on a
// QUndoStack. Its memory is bounded: the steps that can be undone hold at most
// budget bytes together, and the oldest ones go first to make room for a new one.
//
// An undo or redo whose change takes long gets ready between events first
// (CellChange::prepareSwap) and is made then; the cells show the state before it
// meanwhile. For the user it is made at once: the next input (a key, a click, the
// focus leaving) waits until it is made, and so does every other step.
class GridHistory : public QObject {
    Q_OBJECT
public:
    // With a 9999-node document and grid written in every page (800 MB), a full
    // history keeps the program below 900 MB.
    static constexpr std::size_t kDefaultBudget = std::size_t(32) << 20;
    static constexpr int kStepLimit = 1000;

    GridHistory(GridCells& cells, std::size_t budget, QObject* parent);

    QUndoStack& stack() { return stack_; }
    std::size_t budget() const { return budget_; }
    // Whether a step holding that many bytes can be kept at all.
    bool fits(std::size_t bytes) const { return bytes <= budget_; }
    // What the steps that can be undone hold.
    std::size_t bytesHeld() const;

    // Records a change the cells already show; before holds what they showed. Made
    // to the cells as they showed, it leaves an undo or redo getting ready unmade.
    void record(const QString& text, std::unique_ptr<CellChange> before);
    // Undoes or redoes a step. A step whose other side was too large to keep is
    // left out of the history then: it cannot be taken back again.
    void undo();
    void redo();
    // Whether an undo or redo is getting ready, and making it now.
    bool pending() const { return bool(preparing_); }
    void finishPending();
    // Whether a step is being undone or redone: its resize is no bulk change of its own.
    bool making() const { return making_; }

    // Forgets every step: after a change that cannot be undone, the steps before it
    // could not be either.
    void clear();

    // Called after a step was undone or redone, with its change.
    std::function<void(const CellChange& change)> onApplied;

private:
    friend class CellStep;
    // make() at once, or once the step's change got ready.
    void prepareThen(CellChange& change, std::function<void()> make);
    void cancelPending();
    void undoNow();
    void redoNow();
    void apply(CellChange& change);
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Keeps the steps before index only.
    void keepBefore(int index);

    GridCells& cells_;
    std::size_t budget_;
    QUndoStack stack_;
    std::unique_ptr<SlicedRead> preparing_;
    std::unique_ptr<SlicedRead> prepared_;  // kept past its last slice
    bool making_ = false;
};
