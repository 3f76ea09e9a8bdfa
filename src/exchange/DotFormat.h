#pragma once

#include <string>
#include <vector>

class SafeFileWriter;
class WeightRows;

// The Graphviz DOT language: a digraph whose nodes carry the names as labels and
// whose edges carry the weights as labels, for a symmetric matrix an undirected
// graph with one edge per pair. Written only.
void WriteDot(SafeFileWriter& file, const WeightRows& weights,
              const std::vector<std::string>& names);
