#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/AnalysisGraph.h"
#include "analysis/Communities.h"

// PageRank as networkx's pagerank(G, alpha=0.85, weight="weight") on the directed
// graph, weighted by the weights' magnitudes: the fixed point itself, to rounding.
//
// The program's own power iteration, in parts on the worker pool: igraph's PRPACK
// takes about 0.8 s at 10^6 edges with its graph built (bench_analysis), several
// times the time PageRank may take, and igraph cannot run on several threads.
std::vector<double> PageRank(const AnalysisGraph& graph, const AnalysisControl* control = nullptr);

// One row per node. The cheap columns (degrees, strengths, components) are there
// at once; the measures only after AddMeasures.
struct NodeTable {
    enum Column {
        Number,
        Name,
        InDegree,
        OutDegree,
        InStrength,
        OutStrength,
        Component,
        StrongComponent,
        Closeness,
        Betweenness,
        PageRankColumn,
        Community,
        ColumnCount
    };
    std::vector<QString> names;
    std::vector<int> inDegree, outDegree;
    std::vector<int64_t> inStrength, outStrength;  // sums of the weights
    std::vector<int> component, strongComponent;
    bool hasMeasures = false;
    std::vector<double> closeness, betweenness, pageRank;
    std::vector<int> community;

    int rows() const { return int(names.size()); }
    // A cell as the table shows it (the measures with 6 digits), or in full for
    // copying and exporting; empty for a measure not yet computed.
    QString text(int row, int column, bool full) const;
    // For sorting: the cell's number, or nothing for the name.
    double number(int row, int column) const;
};

// Of each column, the row whose text as the table shows it is longest: what the
// column's width is measured by, without measuring every row on the GUI thread.
std::vector<int> WidestRows(const NodeTable& table);

// The German captions: "Nr", "Name", "Eingangsgrad", ...
QStringList NodeTableHeader();
// Degrees, strengths and components.
NodeTable CheapNodeTable(const AnalysisGraph& graph);
// Closeness, betweenness, PageRank and communities; control counts the searches
// of closeness and betweenness. Throws AnalysisCancelled.
void AddMeasures(NodeTable& table, const AnalysisGraph& graph, AnalysisControl* control = nullptr);

// The rows (all when rows is empty) with the header: cells separated by tabs for
// the clipboard, or by ";" as CSV lines (a field quoted where it needs it).
QString NodeTableTsv(const NodeTable& table, const std::vector<int>& rows = {});
// Writes the table as CSV (";", UTF-8, lines ending in CR LF) through the
// program's atomic writer; throws EInOutError. path in the file system's encoding.
void WriteNodeTableCsv(const std::string& path, const NodeTable& table);
