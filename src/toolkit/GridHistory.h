#pragma once

#include <QObject>
#include <QUndoStack>
#include <functional>
#include <memory>

#include "document/changes/CellChange.h"

// The undo history of a grid's value cells, one step per user action, on a
// QUndoStack. Its memory is bounded: the steps that can be undone hold at most
// budget bytes together, and the oldest ones go first to make room for a new one.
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

    // Records a change the cells already show; before holds what they showed.
    void record(const QString& text, std::unique_ptr<CellChange> before);
    // Undoes or redoes a step. A step whose other side was too large to keep is
    // left out of the history then: it cannot be taken back again.
    void undo();
    void redo();

    // Forgets every step: after a change that cannot be undone, the steps before it
    // could not be either.
    void clear() { stack_.clear(); }

    // Called after a step was undone or redone, with its change.
    std::function<void(const CellChange& change)> onApplied;

private:
    friend class CellStep;
    void apply(CellChange& change);
    // Keeps the steps before index only.
    void keepBefore(int index);

    GridCells& cells_;
    std::size_t budget_;
    QUndoStack stack_;
};
