#pragma once

#include <climits>
#include <random>
#include <string>
#include <vector>

#include "document/WeightMatrix.h"

// Random documents for round trips: the extreme weights, negative ones and many
// zeros, which the list leaves out.
inline WeightMatrix RandomWeights(std::mt19937& random, int n) {
    WeightMatrix weights = WeightMatrix::zeroed(n);
    for (std::size_t i = 0; i < weights.cellCount(); ++i) {
        int32_t& cell = weights.data()[i];
        switch (random() % 8) {
            case 0:
                cell = INT_MIN;
                break;
            case 1:
                cell = INT_MAX;
                break;
            case 2:
                cell = -int32_t(random() % 100'000);
                break;
            case 3:
                cell = int32_t(random());
                break;
            case 4:
                cell = int32_t(random() % 10);
                break;
            default:
                break;
        }
    }
    return weights;
}

// Any bytes but CR, which ends a line, and Ctrl-Z, which ends the file.
inline std::string RandomLineText(std::mt19937& random, std::size_t length) {
    std::string line(length, ' ');
    for (char& ch : line) {
        do ch = char(random() % 256);
        while (ch == '\r' || ch == 26);
    }
    return line;
}

// Empty names, blanks and 8-bit bytes, as a line of the file can hold them.
inline std::vector<std::string> RandomNames(std::mt19937& random, int n) {
    std::vector<std::string> names;
    for (int k = 0; k < n; ++k)
        names.push_back(RandomLineText(random, random() % 3 == 0 ? 0 : random() % 12));
    return names;
}
