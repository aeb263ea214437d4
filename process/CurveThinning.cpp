// Thinning a curve to the pixel columns of a plot.
#include "process/CurveThinning.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

constexpr size_t kNone = std::numeric_limits<size_t>::max();

// The points of one pixel column that are drawn: indices into the curve.
struct Column {
    // A column's first point sets all four indices together, so First alone tells whether the
    // column is empty.
    size_t First = kNone;
    size_t Lowest = kNone;
    size_t Highest = kNone;
    size_t Last = kNone;
};

}  // namespace

CurvePoints thinCurve(const double* x, const double* y, size_t count, double low, double high,
                      int columns) {
    CurvePoints thinned;
    columns = std::max(columns, 1);
    // Written as !(high > low) so that a NaN limit also ends here, as does an empty range, which
    // would divide by zero in scale.
    if (count <= thinnedPointBound(columns) || !(high > low)) {
        for (size_t i = 0; i < count; ++i) {
            if (std::isfinite(x[i]) && std::isfinite(y[i])) {
                thinned.X.push_back(x[i]);
                thinned.Y.push_back(y[i]);
            }
        }
        return thinned;
    }
    // Slot 0 gathers the points left of the range, slot columns + 1 those right of it.
    std::vector<Column> slots(static_cast<size_t>(columns) + 2);
    const double scale = columns / (high - low);
    for (size_t i = 0; i < count; ++i) {
        if (!std::isfinite(x[i]) || !std::isfinite(y[i]))
            continue;
        const double position = (x[i] - low) * scale;
        // The range is tested before the cast, because converting a negative or too large double
        // to size_t is undefined. With low 0, high 10 and 5 columns, x = 3 gives position 1.5 and
        // slot 2; x = 10 gives position 5 and slot 6, so high itself counts as right of the range.
        const size_t slot = position < 0          ? 0
                            : position >= columns ? static_cast<size_t>(columns) + 1
                                                  : static_cast<size_t>(position) + 1;
        Column& column = slots[slot];
        if (column.First == kNone) {
            column = {i, i, i, i};
            continue;
        }
        // Strict comparisons keep the earliest of equal values.
        if (y[i] < y[column.Lowest])
            column.Lowest = i;
        if (y[i] > y[column.Highest])
            column.Highest = i;
        column.Last = i;
    }
    thinned.X.reserve(thinnedPointBound(columns));
    thinned.Y.reserve(thinnedPointBound(columns));
    for (const Column& column : slots) {
        if (column.First == kNone)
            continue;
        std::array<size_t, 4> drawn = {column.First, column.Lowest, column.Highest, column.Last};
        // Sorting restores the order of the data and brings equal indices together, as unique
        // needs: 4, 9, 4, 12 becomes 4, 9, 12, so a point with two roles is drawn once.
        std::sort(drawn.begin(), drawn.end());
        const auto end = std::unique(drawn.begin(), drawn.end());
        for (auto index = drawn.begin(); index != end; ++index) {
            thinned.X.push_back(x[*index]);
            thinned.Y.push_back(y[*index]);
        }
    }
    return thinned;
}
