/*
 * Turns a graph into one line of text that can be compared as a whole; the ForeignGraph overload
 * hands its weights and names to the other.
 */
#pragma once

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

#include "document/CodePage1252.h"
#include "document/WeightMatrix.h"
#include "exchange/ForeignFormats.h"

// A graph as "names|row>column=weight ...", the weights that are not 0 row by row.
inline QString describe(const WeightMatrix& weights, const std::vector<std::string>& names) {
    QStringList shownNames;
    for (const std::string& name : names) shownNames << FromCodePage(name);
    QStringList entries;
    for (int r = 0; r < weights.size(); ++r)
        for (int c = 0; c < weights.size(); ++c)
            if (const int32_t w = weights.row(r)[c]; w != 0)
                entries << QStringLiteral("%1>%2=%3").arg(r).arg(c).arg(w);
    // Names A and B with weight 5 in row 0, column 1 give "A,B|0>1=5"; with no weights the text
    // ends at the bar.
    return shownNames.join(u',') + u'|' + entries.join(u' ');
}

inline QString describe(const ForeignGraph& graph) {
    if (!graph.lengthCompatible) return QStringLiteral("<incompatible>");
    return describe(graph.weights, graph.names);
}
