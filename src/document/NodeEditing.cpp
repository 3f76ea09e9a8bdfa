/*
 * Inserts, removes, restores and reorders nodes in three places that must stay in step: the matrix
 * grid, Knotennamen with Matrix, and the bound names list. The three resizing functions check the
 * new count and allocate the zero matrix first, then change the grid's lines, then Matrix and the
 * names. Renumbering follows, then the grid's resize notice, and the names list comes last.
 * PermuteNodes keeps the size, so it leaves Matrix alone and moves only values and names.
 */
#include "document/NodeEditing.h"

#include <stdexcept>
#include <utility>

#include "document/CodePage1252.h"
#include "document/GraphDocument.h"
#include "document/MatrixProcedures.h"

namespace {

void checkNodeCount(int n) {
    if (n < kMinNodes || n > kMaxNodes) throw std::out_of_range("node count outside 1 to 9999");
}

// The number headers from node at on.
void renumber(IntegerCells& cells, int at) {
    // Nodes before at keep their numbers. The loop runs to the grid's current size, so the lines
    // must have been inserted or removed already.
    for (int k = at; k < cells.valueCols(); ++k) {
        const QString number = QString::number(k + 1);
        cells.setTextQuietly(k + 2, 1, number);
        cells.setTextQuietly(1, k + 2, number);
    }
}

// The names list with count rows more (or fewer, when count < 0) from node at on;
// the other rows keep their texts, edited or not.
void resizeNamesList(int at, int count, const std::vector<QString>& inserted) {
    // Row 0 of the list is its header, so node k sits in row k + 1. Without a bound list there is
    // nothing to do.
    TextCells* names = BoundNamesGrid();
    if (!names) return;
    const int before = names->rowCount() - 1;
    const int after = before + count;
    if (count > 0) {
        names->resize(2, after + 1);
        // Growing comes first, then rows move from the bottom up so that none is overwritten
        // before it is read. With 3 names, at 1 and count 2, row 5 takes row 3 and row 4 takes row
        // 2; rows 2 and 3 are left for the new names.
        for (int k = after; k > at + count; --k)
            names->setTextQuietly(1, k, names->text(1, k - count));
        for (int i = 0; i < count; ++i)
            names->setTextQuietly(1, at + 1 + i, inserted[std::size_t(i)]);
    } else {
        // Here count is negative, so k - count lies further down. With 5 names, at 1 and count -2,
        // row 2 takes row 4 and row 3 takes row 5. The list shrinks only afterwards, or the last
        // rows would be lost before they moved.
        for (int k = at + 1; k <= after; ++k)
            names->setTextQuietly(1, k, names->text(1, k - count));
        names->resize(2, after + 1);
    }
    for (int k = 1; k <= after; ++k) names->setTextQuietly(0, k, QString::number(k));
    names->notifyFixedChanged();
    names->notifyValuesChanged();
}

}  // namespace

std::size_t RemovedNodes::bytes() const {
    // The size of lines is taken out of the struct's, since lines.bytes() stands for it.
    std::size_t total =
        sizeof(*this) - sizeof(lines) + lines.bytes() + names.capacity() * sizeof(std::string);
    for (const std::string& name : names) total += name.capacity();
    return total;
}

void InsertNodes(IntegerCells& cells, int at, int count) {
    const int n = NodeCount();
    checkNodeCount(n + count);
    if (at < 0 || at > n) throw std::out_of_range("node outside the graph");
    // Everything that can fail comes first. Fresh zero storage costs no memory
    // until it is written.
    WeightMatrix weights = WeightMatrix::zeroed(n + count);
    std::vector<std::string> names;
    std::vector<QString> shown;
    for (int k = at + 1; k <= at + count; ++k) {
        names.push_back(DefaultName(k));
        shown.push_back(FromCodePage(names.back()));
    }
    std::vector<QString> fixed;
    // Four header texts per new node: the number places stay empty because renumber fills them.
    for (const QString& name : shown) fixed.insert(fixed.end(), {name, QString(), name, QString()});
    cells.insertLines(at, count, fixed);

    Matrix = std::move(weights);
    Knotennamen.insert(Knotennamen.begin() + at, names.begin(), names.end());
    renumber(cells, at);
    cells.notifyResized();
    resizeNamesList(at, count, shown);
}

RemovedNodes RemoveNodes(IntegerCells& cells, int at, int count) {
    const int n = NodeCount();
    checkNodeCount(n - count);
    if (at < 0 || count < 0 || at + count > n) throw std::out_of_range("node outside the graph");
    WeightMatrix weights = WeightMatrix::zeroed(n - count);
    // The names are copied here, before the erase below drops them.
    RemovedNodes removed{cells.removeLines(at, count),
                         {Knotennamen.begin() + at, Knotennamen.begin() + at + count}};
    Matrix = std::move(weights);
    Knotennamen.erase(Knotennamen.begin() + at, Knotennamen.begin() + at + count);
    renumber(cells, at);
    cells.notifyResized();
    resizeNamesList(at, -count, {});
    return removed;
}

void RestoreNodes(IntegerCells& cells, const RemovedNodes& removed) {
    // The position comes from the removal, so it fits only the node sequence that removal left
    // behind; later edits have to be undone first.
    const int at = removed.lines.at;
    const int count = removed.lines.count;
    checkNodeCount(NodeCount() + count);
    WeightMatrix weights = WeightMatrix::zeroed(NodeCount() + count);
    std::vector<QString> shown;
    for (const std::string& name : removed.names) shown.push_back(FromCodePage(name));
    cells.restoreLines(removed.lines);

    Matrix = std::move(weights);
    Knotennamen.insert(Knotennamen.begin() + at, removed.names.begin(), removed.names.end());
    renumber(cells, at);
    cells.notifyResized();
    resizeNamesList(at, count, shown);
}

void PermuteNodes(IntegerCells& cells, const std::vector<int>& order, ZeroedBuffer ordered) {
    const int n = cells.valueCols();
    if (int(order.size()) != n) throw std::invalid_argument("an order of other nodes");
    // Only the values are taken as reordered here: the header names are read below through order,
    // still in their old places.
    cells.permuteLines(order, std::move(ordered));
    std::vector<QString> shown(static_cast<std::size_t>(n));
    // All names are collected before any is written, as a place may be overwritten before its old
    // name is needed.
    for (int k = 0; k < n; ++k) shown[std::size_t(k)] = cells.text(0, order[std::size_t(k)] + 2);
    for (int k = 0; k < n; ++k) {
        cells.setTextQuietly(0, k + 2, shown[std::size_t(k)]);
        cells.setTextQuietly(k + 2, 0, shown[std::size_t(k)]);
    }
    if (int(Knotennamen.size()) == n) {
        std::vector<std::string> names(static_cast<std::size_t>(n));
        // Moving out of the old strings relies on order holding each node once.
        for (int k = 0; k < n; ++k)
            names[std::size_t(k)] = std::move(Knotennamen[std::size_t(order[std::size_t(k)])]);
        Knotennamen = std::move(names);
    }
    if (TextCells* list = BoundNamesGrid(); list && list->rowCount() == n + 1) {
        std::vector<QString> listed(static_cast<std::size_t>(n));
        // The list's own texts are reordered rather than Knotennamen copied in, so edits made in
        // the list travel with their nodes.
        for (int k = 0; k < n; ++k)
            listed[std::size_t(k)] = list->text(1, order[std::size_t(k)] + 1);
        for (int k = 0; k < n; ++k) list->setTextQuietly(1, k + 1, listed[std::size_t(k)]);
        list->notifyValuesChanged();
    }
    cells.notifyFixedChanged();
}

// Order {2, 0, 1} gives {1, 2, 0}. Each node must occur exactly once, since the entries serve as
// indexes.
std::vector<int> InverseOrder(const std::vector<int>& order) {
    std::vector<int> inverse(order.size());
    for (std::size_t k = 0; k < order.size(); ++k) inverse[std::size_t(order[k])] = int(k);
    return inverse;
}
