// A curve of many points thinned to what a plot of some pixels' width can show.
#pragma once

#include <cstddef>
#include <vector>

// Points of a curve, x and y of the same index together.
struct CurvePoints {
    std::vector<double> X;
    std::vector<double> Y;
};

// Most points a thinned curve of that many pixel columns holds: four per column and four for
// each side beyond the range.
constexpr size_t thinnedPointBound(int columns) {
    return 4 * (static_cast<size_t>(columns > 0 ? columns : 1) + 2);
}

// The points (x[i], y[i]), i < count, thinned to columns pixel columns over the x range
// [low, high]: of the points in each column the first, the lowest, the highest and the last,
// in the order of the data, column after column; the points left of the range and those right
// of it count as one column each, so the lines leading out of the view keep their direction.
// Drawn as a line this is what the whole curve draws at that width: each column's vertical
// extent and the joins to its neighbours. Points that are not finite are left out. One pass
// over the points, at most thinnedPointBound(columns) of them in the result; a curve of no more
// points than that comes back whole.
CurvePoints thinCurve(const double* x, const double* y, size_t count, double low, double high,
                      int columns);
