/*
 * Defines the shared matrix and name list and makes default names: node 1 is "A", node 192 a
 * single zero byte.
 */
#include "document/GraphDocument.h"

WeightMatrix Matrix;
std::vector<std::string> Knotennamen;

std::string DefaultName(int k) {
    return std::string(1, static_cast<char>((k + 64) % 256));
}

std::vector<std::string> DefaultNames(int n) {
    std::vector<std::string> names;
    names.reserve(std::size_t(n));
    for (int k = 1; k <= n; ++k) names.push_back(DefaultName(k));
    return names;
}
