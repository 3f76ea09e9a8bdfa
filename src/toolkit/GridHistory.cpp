#include "toolkit/GridHistory.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScopeGuard>
#include <vector>

// A step whose change is already made when it is pushed: the first redo() is the
// push itself and does nothing.
class CellStep : public QUndoCommand {
public:
    CellStep(GridHistory& history, const QString& text, std::unique_ptr<CellChange> change)
        : QUndoCommand(text),
          history_(history),
          change_(std::move(change)),
          bytes_(change_->bytes()) {}

    void undo() override { apply(); }
    void redo() override {
        if (pushed_)
            apply();
        else
            pushed_ = true;
    }

    // Kept, not counted afresh: the history adds up its steps at every new one.
    std::size_t bytes() const { return bytes_; }
    CellChange& change() { return *change_; }
    std::unique_ptr<CellChange> takeChange() { return std::move(change_); }

private:
    void apply() {
        history_.apply(*change_);
        bytes_ = change_->bytes();
    }

    GridHistory& history_;
    std::unique_ptr<CellChange> change_;
    std::size_t bytes_;
    bool pushed_ = false;
};

namespace {

CellStep& stepAt(const QUndoStack& stack, int index) {
    // The stack hands its steps out read-only; they are ours, and taking their
    // changes out before clearing the stack is how the oldest ones are dropped.
    return *static_cast<CellStep*>(const_cast<QUndoCommand*>(stack.command(index)));
}

}  // namespace

GridHistory::GridHistory(GridCells& cells, std::size_t budget, QObject* parent)
    : QObject(parent), cells_(cells), budget_(budget) {
    stack_.setUndoLimit(kStepLimit);
}

std::size_t GridHistory::bytesHeld() const {
    std::size_t total = 0;
    for (int i = 0; i < stack_.index(); ++i) total += stepAt(stack_, i).bytes();
    return total;
}

void GridHistory::record(const QString& text, std::unique_ptr<CellChange> before) {
    cancelPending();
    auto step = std::make_unique<CellStep>(*this, text, std::move(before));
    std::size_t held = step->bytes();
    if (!fits(held)) {
        clear();
        return;
    }
    // The steps that could be redone go with the push; of the others, the newest
    // that fit beside the new one stay.
    int keepFrom = stack_.index();
    while (keepFrom > 0 && held + stepAt(stack_, keepFrom - 1).bytes() <= budget_)
        held += stepAt(stack_, --keepFrom).bytes();
    if (keepFrom > 0) {
        std::vector<std::pair<QString, std::unique_ptr<CellChange>>> kept;
        for (int i = keepFrom; i < stack_.index(); ++i)
            kept.emplace_back(stack_.text(i), stepAt(stack_, i).takeChange());
        stack_.clear();
        for (auto& [keptText, change] : kept)
            stack_.push(new CellStep(*this, keptText, std::move(change)));
    }
    stack_.push(step.release());
}

void GridHistory::undo() {
    finishPending();
    if (stack_.canUndo())
        prepareThen(stepAt(stack_, stack_.index() - 1).change(), [this] { undoNow(); });
}

void GridHistory::redo() {
    finishPending();
    if (stack_.canRedo())
        prepareThen(stepAt(stack_, stack_.index()).change(), [this] { redoNow(); });
}

void GridHistory::undoNow() {
    stack_.undo();
    if (stack_.canRedo() && !fits(stepAt(stack_, stack_.index()).bytes()))
        keepBefore(stack_.index());
}

void GridHistory::redoNow() {
    stack_.redo();
    // Nothing before a step that cannot be undone could be undone after it.
    if (stack_.index() > 0 && !fits(stepAt(stack_, stack_.index() - 1).bytes())) clear();
}

void GridHistory::prepareThen(CellChange& change, std::function<void()> make) {
    prepared_.reset();
    preparing_ = change.prepareSwap(cells_, [this, make] {
        // Called in the read's last slice, which ends after this.
        prepared_ = std::move(preparing_);
        QCoreApplication::instance()->removeEventFilter(this);
        make();
    });
    if (preparing_)
        QCoreApplication::instance()->installEventFilter(this);
    else
        make();
}

void GridHistory::finishPending() {
    if (preparing_) preparing_->finishNow();
}

void GridHistory::cancelPending() {
    if (!preparing_) return;
    preparing_.reset();
    QCoreApplication::instance()->removeEventFilter(this);
}

void GridHistory::clear() {
    cancelPending();
    stack_.clear();
}

bool GridHistory::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
        case QEvent::InputMethod:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
        case QEvent::TouchBegin:
        case QEvent::TabletPress:
        case QEvent::ContextMenu:
        case QEvent::Drop:
        case QEvent::FocusOut:
        case QEvent::Close:
            finishPending();
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

void GridHistory::keepBefore(int index) {
    std::vector<std::pair<QString, std::unique_ptr<CellChange>>> kept;
    for (int i = 0; i < index; ++i)
        kept.emplace_back(stack_.text(i), stepAt(stack_, i).takeChange());
    stack_.clear();
    for (auto& [keptText, change] : kept) {
        auto* step = new CellStep(*this, keptText, std::move(change));
        stack_.push(step);
    }
}

void GridHistory::apply(CellChange& change) {
    making_ = true;
    const auto made = qScopeGuard([this] { making_ = false; });
    change.swap(cells_);
    if (onApplied) onApplied(change);
}
