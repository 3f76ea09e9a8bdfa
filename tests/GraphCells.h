#pragma once

#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "document/IntegerCells.h"

// A weight of a graph: from row node to column node, both from 0.
struct GraphWeight {
    int from;
    int to;
    int32_t weight;
};

// The matrix grid's cells of a graph, headers as the program fills them: numbers in
// row and column 1, names in row and column 0.
inline void FillGraphCells(IntegerCells& cells, const QStringList& names,
                           const std::vector<GraphWeight>& weights) {
    const int n = int(names.size());
    cells.resizeWith(n + 2, n + 2, IntegerCells::allocate(n, n));
    for (int i = 0; i < n; ++i) {
        cells.setTextQuietly(0, i + 2, names[i]);
        cells.setTextQuietly(i + 2, 0, names[i]);
        cells.setTextQuietly(1, i + 2, QString::number(i + 1));
        cells.setTextQuietly(i + 2, 1, QString::number(i + 1));
    }
    int32_t* values = cells.values();
    for (const GraphWeight& w : weights)
        values[std::size_t(w.from) * std::size_t(n) + std::size_t(w.to)] = w.weight;
    cells.notifyFixedChanged();
    cells.notifyValuesChanged();
}

// Names "Knoten 1" ... "Knoten n".
inline QStringList NumberedNames(int n) {
    QStringList names;
    for (int i = 1; i <= n; ++i) names << QStringLiteral("Knoten %1").arg(i);
    return names;
}

// edges different weights between random pairs of n nodes, the same for a seed.
inline std::vector<GraphWeight> RandomWeights(int n, int edges, quint32 seed) {
    QRandomGenerator random(seed);
    std::set<std::pair<int, int>> taken;
    std::vector<GraphWeight> weights;
    while (int(weights.size()) < edges) {
        const int from = random.bounded(n);
        const int to = random.bounded(n);
        if (!taken.insert({from, to}).second) continue;
        weights.push_back({from, to, int32_t(random.bounded(-50, 100)) | 1});
    }
    return weights;
}
