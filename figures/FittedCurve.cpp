// The fitted model as a curve: its values and its points to draw.
#include "figures/FittedCurve.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "figures/LeastSquares.h"

// Evaluates a fitted model and turns it into points to draw. sampleCurve calls valueAt for each
// point, and addCurveIfFinite is the gate that keeps unusable fits out of a list of curves.
double FittedCurve::valueAt(double x) const {
    if (Form == Shape::StepResponse)
        return stepResponse(Parameters, x - Origin);
    double value = 0;
    // Horner's scheme from the highest coefficient down: for 1, 2, 3 at x = 2 the value goes 3, 8,
    // 17. Without parameters it stays 0.
    for (size_t i = Parameters.size(); i-- > 0;)
        value = value * x + Parameters[i];
    return value;
}

bool FittedCurve::fits(const std::string& x, const std::string& y) const {
    return x == X && std::find(Y.begin(), Y.end(), y) != Y.end();
}

CurveSamples sampleCurve(const FittedCurve& curve, size_t count) {
    CurveSamples samples;
    // At least two points, since the step divides by count - 1.
    count = std::max<size_t>(count, 2);
    for (size_t i = 0; i < count; ++i) {
        // The last point is To itself, not To less a rounding.
        const double x = i + 1 == count
                             ? curve.To
                             : curve.From + (curve.To - curve.From) * static_cast<double>(i) /
                                                static_cast<double>(count - 1);
        samples.X.push_back(x);
        samples.Y.push_back(curve.valueAt(x));
    }
    return samples;
}

void addCurveIfFinite(std::vector<FittedCurve>& curves, FittedCurve curve) {
    const auto finite = [](double value) { return std::isfinite(value); };
    // Written as !(To > From), so a range of zero width is dropped too.
    if (curve.Parameters.empty() ||
        !std::all_of(curve.Parameters.begin(), curve.Parameters.end(), finite) ||
        !finite(curve.From) || !finite(curve.To) || !finite(curve.Origin) ||
        !(curve.To > curve.From))
        return;
    curves.push_back(std::move(curve));
}
