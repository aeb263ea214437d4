// The points a plot draws and the points a result file holds, for comparing the two.
#pragma once

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "process/ResultFileReader.h"

using Points = std::vector<std::pair<double, double>>;

// The points of a curve or graph in the order drawn.
template <typename Plottable>
Points pointsOf(const Plottable& plottable) {
    Points points;
    for (auto it = plottable.data()->constBegin(); it != plottable.data()->constEnd(); ++it)
        points.emplace_back(it->key, it->value);
    return points;
}

// Column y against column x of a result file; a missing column fails the test.
inline Points filePoints(const ResultTable& table, const char* x, const char* y) {
    Points points;
    const std::vector<double>* keys = table.column(x);
    const std::vector<double>* values = table.column(y);
    if (keys == nullptr || values == nullptr) {
        ADD_FAILURE() << "no column " << x << " or " << y;
        return points;
    }
    for (size_t i = 0; i < keys->size(); ++i)
        points.emplace_back((*keys)[i], (*values)[i]);
    return points;
}
