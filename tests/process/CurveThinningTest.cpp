// Thinning a curve to the pixel columns of a plot: what each column draws stays, the rest goes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <utility>
#include <vector>

#include "process/CurveThinning.h"

namespace {

constexpr int kColumns = 100;

struct Curve {
    std::vector<double> X;
    std::vector<double> Y;
};

Curve wave(size_t count) {
    Curve curve;
    for (size_t i = 0; i < count; ++i) {
        curve.X.push_back(static_cast<double>(i));
        curve.Y.push_back(std::sin(static_cast<double>(i) * 0.001) * 100.0 +
                          static_cast<double>(i % 7));
    }
    return curve;
}

// Per pixel column (left of the range -1, right of it kColumns): the lowest and highest y.
std::map<int, std::pair<double, double>> extents(const std::vector<double>& x,
                                                 const std::vector<double>& y, double low,
                                                 double high) {
    std::map<int, std::pair<double, double>> columns;
    for (size_t i = 0; i < x.size(); ++i) {
        // The same arithmetic as the thinning, so a point on a border falls the same way.
        const double position = (x[i] - low) * (kColumns / (high - low));
        const int column = position < 0           ? -1
                           : position >= kColumns ? kColumns
                                                  : static_cast<int>(position);
        auto [it, fresh] = columns.try_emplace(column, y[i], y[i]);
        it->second.first = std::min(it->second.first, y[i]);
        it->second.second = std::max(it->second.second, y[i]);
    }
    return columns;
}

TEST(CurveThinning, ACurveThatFitsComesBackWhole) {
    const Curve curve = wave(thinnedPointBound(kColumns));
    const CurvePoints points =
        thinCurve(curve.X.data(), curve.Y.data(), curve.X.size(), 0, 10, kColumns);
    EXPECT_EQ(points.X, curve.X);
    EXPECT_EQ(points.Y, curve.Y);
}

// Inside the view, beside it or around it: every pixel column draws the same vertical extent
// from the thinned points as from all of them, the points keep their order, and no more than
// the bound are left.
TEST(CurveThinning, EveryColumnKeepsItsExtentInTheOrderOfTheData) {
    const Curve curve = wave(1'000'000);
    const std::pair<double, double> views[] = {
        {0, 1'000'000}, {250'000, 260'000}, {-500, 999}, {2e6, 3e6}};
    for (const auto& [low, high] : views) {
        const CurvePoints points =
            thinCurve(curve.X.data(), curve.Y.data(), curve.X.size(), low, high, kColumns);
        EXPECT_LE(points.X.size(), thinnedPointBound(kColumns)) << low;
        EXPECT_TRUE(std::is_sorted(points.X.begin(), points.X.end())) << low;
        EXPECT_EQ(extents(points.X, points.Y, low, high), extents(curve.X, curve.Y, low, high))
            << low;
        EXPECT_EQ(points.X.front(), curve.X.front()) << low;
        EXPECT_EQ(points.X.back(), curve.X.back()) << low;
    }
}

// A curve that goes back and forth (a sweep up and down) is thinned to its columns too; points
// that are no numbers are left out.
TEST(CurveThinning, CurvesThatTurnAndPointsThatAreNoNumbers) {
    Curve curve = wave(100'000);
    for (size_t i = 50'000; i < 100'000; ++i)
        curve.X[i] = static_cast<double>(100'000 - i);
    curve.Y[7] = std::numeric_limits<double>::quiet_NaN();
    curve.X[9] = std::numeric_limits<double>::infinity();
    const CurvePoints points =
        thinCurve(curve.X.data(), curve.Y.data(), curve.X.size(), 0, 50'000, kColumns);
    EXPECT_LE(points.X.size(), thinnedPointBound(kColumns));
    curve.X.erase(curve.X.begin() + 9);
    curve.Y.erase(curve.Y.begin() + 9);
    curve.X.erase(curve.X.begin() + 7);
    curve.Y.erase(curve.Y.begin() + 7);
    EXPECT_EQ(extents(points.X, points.Y, 0, 50'000), extents(curve.X, curve.Y, 0, 50'000));
}

}  // namespace
