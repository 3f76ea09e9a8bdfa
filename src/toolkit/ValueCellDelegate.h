#pragma once

#include <QStyledItemDelegate>
#include <functional>

// Paints a plain value cell as the style does, but with one text measurement instead
// of the style's several layouts, which made a viewport of long values too slow to
// paint. Selected, focused and edited cells are left to the style, and so are the
// cells the grid marks, which look selected.
class ValueCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Whether the cell at index is marked; none when the grid marks nothing.
    std::function<bool(const QModelIndex& index)> isMarked;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    // Cells and names may be of any length; the line edit would cut them at 32767
    // characters.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
};
