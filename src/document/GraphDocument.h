#pragma once

#include <string>
#include <vector>

#include "document/WeightMatrix.h"

// The one graph the program edits, from start to exit. The node count n is the
// size of Matrix and of Knotennamen; Knotennamen[k] names node k + 1 and is held
// byte for byte as typed or read.
extern WeightMatrix Matrix;
extern std::vector<std::string> Knotennamen;

constexpr int kMinNodes = 1;
constexpr int kMaxNodes = 9999;

inline int NodeCount() {
    return Matrix.size();
}

// The default name of node k (counted from 1): the character (k + 64) mod 256.
std::string DefaultName(int k);
std::vector<std::string> DefaultNames(int n);
