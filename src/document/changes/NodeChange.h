#pragma once

#include <memory>
#include <optional>

#include "document/NodeEditing.h"
#include "document/changes/CellChange.h"

// The user inserted a node ("Knoten einfügen") or deleted nodes ("Knoten löschen").

// One step of nodes coming or going, as the history keeps it: either the nodes an
// insertion made, which its undo removes, or removed nodes, which it puts back.
class NodeChange : public CellChange {
public:
    // The step of inserting count nodes before node at.
    static std::unique_ptr<NodeChange> inserted(int at, int count);
    // The step of removing nodes at to at + count - 1: its first swap removes them
    // and keeps what they held.
    static std::unique_ptr<NodeChange> removal(int at, int count);

    void swap(GridCells& cells) override;
    std::size_t bytes() const override;
    // The diagonal cell of the first node that came or went, or of the one after.
    QRect area() const override;
    QRect bounds() const override;

private:
    NodeChange(int at, int count, int nodesAfter) : at_(at), count_(count), nodes_(nodesAfter) {}

    int at_;
    int count_;
    // The node count this change applies to: a change cut short leaves another.
    int nodes_;
    std::optional<RemovedNodes> removed_;
};
