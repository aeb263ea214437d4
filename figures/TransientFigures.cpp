// The figures of a transient run: first-order step responses fitted to RDc over Time.
#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>
#include <vector>

#include "figures/LeastSquares.h"
#include "figures/RunFigures.h"
#include "process/HighLevelProcess.h"

namespace {

// Fewest samples for the three parameters of one exponential with room to judge the fit.
constexpr size_t kMinPoints = 6;
// A change of the resistance smaller than this many times its noise is no step response.
constexpr double kNoiseMultiple = 5.0;
// A second exponential counts when this unlikely to fit better by chance ...
constexpr double kChance = 0.01;
// ... its amplitudes stand this many standard uncertainties from zero ...
constexpr double kSignificance = 3.0;
// ... and its time constants differ at least by this factor.
constexpr double kDistinctTaus = 1.5;
// A time constant beyond this many times the recorded span is a guess, not a fit.
constexpr double kMaxTauOverSpan = 10.0;

struct Series {
    double Origin = 0;       // Time of the first sample, s
    std::vector<double> T;   // s, from the first sample
    std::vector<double> R;   // Ohm
    std::vector<double> Ac;  // RAc at the same samples, Ohm; empty where the file has none usable
};

double median(std::vector<double> values) {
    const size_t middle = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + middle, values.end());
    return values[middle];
}

// The noise of one reading, from the spread of the differences of neighbours (robust against the
// step itself, which moves every difference alike).
double noiseOf(const std::vector<double>& r) {
    std::vector<double> steps;
    for (size_t i = 1; i < r.size(); ++i)
        steps.push_back(r[i] - r[i - 1]);
    const double centre = median(steps);
    for (double& step : steps)
        step = std::abs(step - centre);
    // The median absolute deviation of a normal distribution is 0.6745 sigma; a difference of
    // two readings has sqrt(2) times the noise of one.
    return median(steps) / 0.6745 / std::sqrt(2.0);
}

double meanOf(const std::vector<double>& r, size_t first, size_t count) {
    return std::accumulate(r.begin() + static_cast<std::ptrdiff_t>(first),
                           r.begin() + static_cast<std::ptrdiff_t>(first + count), 0.0) /
           static_cast<double>(count);
}

// The first time the reading has come within 1/e of the way to its end: the time constant of a
// clean first-order response, a starting value for any.
double startingTau(const Series& s, double start, double final) {
    const double goal = final + (start - final) / std::exp(1.0);
    for (size_t i = 1; i < s.R.size(); ++i)
        if ((s.R[i] - goal) * (start - final) <= 0)
            return std::max(s.T[i], s.T.back() / s.T.size());
    return s.T.back();
}

void addMissing(HeaterFigures& figures, const std::string& why) {
    figures.Items.push_back(missingFigure("ApparentTimeConstant", "time constant", "s", why));
    figures.Items.push_back(
        missingFigure("ThermalTimeConstant", "thermal time constant", "s", why));
    figures.Items.push_back(missingFigure("FinalResistance", "final resistance", "Ohm", why));
    figures.Items.push_back(missingFigure("StartResistance", "start resistance", "Ohm", why));
    figures.Items.push_back(missingFigure("SecondTimeConstant", "second time constant", "s", why));
    figures.Items.push_back(missingFigure("RiseTime", "10-90 % rise time", "s", why));
    figures.Items.push_back(missingFigure("ResidualRms", "residual RMS", "Ohm", why));
    figures.Items.push_back(missingFigure("RSquared", "R\u00b2", "", why));
}

// The usable samples in time order, or why there are too few.
std::string seriesOf(const ResultTable& table, Series& s) {
    const std::vector<double>* time = table.column("Time");
    const std::vector<double>* resistance = table.column("RDc");
    if (time == nullptr || resistance == nullptr)
        return time == nullptr ? "the file holds no Time column" : "the file holds no RDc column";
    const std::vector<double>* ac = table.column("RAc");
    struct Point {
        double T, R, Ac;
    };
    std::vector<Point> points;
    for (size_t row = 0; row < table.rows(); ++row) {
        const double t = (*time)[row];
        const double r = (*resistance)[row];
        if (std::isfinite(t) && std::isfinite(r) && r > 0)
            points.push_back({t, r, ac != nullptr ? (*ac)[row] : 0.0});
    }
    if (points.size() < kMinPoints)
        return "only " + std::to_string(points.size()) + " usable samples, at least " +
               std::to_string(kMinPoints) + " needed";
    std::stable_sort(points.begin(), points.end(),
                     [](const Point& a, const Point& b) { return a.T < b.T; });
    // RAc only where every sample has one: an unlocked lock-in reads 0.
    const bool withAc = ac != nullptr &&
                        std::all_of(points.begin(), points.end(),
                                    [](const Point& p) { return std::isfinite(p.Ac) && p.Ac > 0; });
    s.Origin = points.front().T;
    for (const Point& point : points) {
        s.T.push_back(point.T - points.front().T);
        s.R.push_back(point.R);
        if (withAc)
            s.Ac.push_back(point.Ac);
    }
    if (!(s.T.back() > 0))
        return "the time did not advance";
    return {};
}

// The standard uncertainty of RAmb, which the correction divides by and the fit does not see, with
// its degrees of freedom. RAmb is one reading of the heater resistance at the ambient current,
// through the lock-in by default (ResSource), whose noise does not depend on the DC current: so
// the scatter of one RAc sample about the fitted curve's shape (RAc = a + b exp(-t/tau)) is its
// uncertainty. None without a usable RAc column.
std::optional<std::pair<double, size_t>> ambientReadingNoise(const Series& s, double tau) {
    if (s.Ac.empty())
        return std::nullopt;
    std::vector<double> shape;
    for (double t : s.T)
        shape.push_back(std::exp(-t / tau));
    const std::optional<FitResult> fit = fitPolynomial(shape, s.Ac, 1);
    if (!fit || fit->freedom() == 0)
        return std::nullopt;
    return std::make_pair(
        std::sqrt(fit->ResidualSumOfSquares / static_cast<double>(fit->freedom())), fit->freedom());
}

// The last finite value of a column, or none.
std::optional<double> lastFinite(const ResultTable& table, const char* name) {
    if (const std::vector<double>* column = table.column(name))
        for (auto value = column->rbegin(); value != column->rend(); ++value)
            if (std::isfinite(*value))
                return *value;
    return std::nullopt;
}

// 1 - G, G the electrothermal loop gain at the end's current. With a cold resistance R0 it is
// R0 / Rfinal; but the ambient run reads RAmb at the ambient current (DC and AC alike), whose
// own heating puts RAmb above R0 by the same gain at that current (0.015 % for the default
// heater). The gain grows with q = I^2 + Iac^2 / 2, so with q at the end and qa at the reading:
// 1 - G = RAmb (q - qa) / (Rfinal q - RAmb qa). Without the currents, RAmb / Rfinal.
double remainingGain(const ResultTable& table, const HeaterConstants& constants, double rFinal) {
    const double rAmb = *constants.RAmb;
    const std::optional<double> current = lastFinite(table, "ISense");
    const std::optional<double> acCurrent = lastFinite(table, "IAc");
    if (!current || !acCurrent)
        return rAmb / rFinal;
    const double ambientCurrent =
        std::max<double>(kAmbientResCurrent, constants.ISetMin.value_or(kAmbientResCurrent));
    const double q = *current * *current + *acCurrent * *acCurrent / 2.0;
    const double qa = 1.5 * ambientCurrent * ambientCurrent;
    const double remaining = rAmb * (q - qa) / (rFinal * q - rAmb * qa);
    return q > qa && std::isfinite(remaining) && remaining > 0 ? remaining : rAmb / rFinal;
}

// The slower or faster of two exponentials, as an extra figure when it fits significantly better.
Figure secondTimeConstant(const Series& s, const FitResult& one) {
    const double final = one.Parameters[0];
    const double amplitude = one.Parameters[1];
    const double tau = one.Parameters[2];
    const std::string title = "second time constant";
    std::optional<FitResult> best;
    // Two starts, the second process faster or slower than the first.
    for (const double factor : {0.2, 5.0}) {
        const std::optional<FitResult> two =
            fitStepResponse(s.T, s.R, {final, 0.8 * amplitude, tau, 0.2 * amplitude, tau * factor});
        if (two && (!best || two->ResidualSumOfSquares < best->ResidualSumOfSquares))
            best = two;
    }
    const std::string notBetter = "two exponentials do not fit significantly better than one";
    if (!best || chanceOfBetterFit(one.ResidualSumOfSquares, best->ResidualSumOfSquares, 2,
                                   best->freedom()) >= kChance)
        return missingFigure("SecondTimeConstant", title, "s", notBetter);
    const std::vector<double>& p = best->Parameters;
    const bool distinct = std::max(p[2], p[4]) >= kDistinctTaus * std::min(p[2], p[4]);
    const bool bothThere = std::abs(p[1]) > kSignificance * best->uncertainty(1) &&
                           std::abs(p[3]) > kSignificance * best->uncertainty(3);
    if (!distinct || !bothThere)
        return missingFigure("SecondTimeConstant", title, "s", notBetter);
    // The exponential with the smaller share of the step is the second process.
    const size_t minor = std::abs(p[1]) < std::abs(p[3]) ? 2 : 4;
    return withCoverage(valueFigure("SecondTimeConstant", title, "s", p[minor],
                                    best->uncertainty(minor), static_cast<int>(s.T.size())),
                        best->freedom());
}

}  // namespace

HeaterFigures transientFigures(const ResultTable& table, const HeaterConstants& given) {
    HeaterFigures figures;
    figures.Run = RunKind::Transient;
    figures.Model =
        "RDc(t) = Rfinal + (Rstart - Rfinal) exp(-t/tau), t from the first sample, least squares "
        "(GSL trust region); the curve drawn is this fit with the apparent time constant; the "
        "thermal time constant is tau * (1 - G), without the heating by the constant current: "
        "1 - G = RAmb / Rfinal, less the heating of RAmb's own reading at the ambient current";
    const HeaterConstants constants = withTableConstants(table, given);
    Series s;
    if (const std::string why = seriesOf(table, s); !why.empty()) {
        addMissing(figures, why);
        return figures;
    }
    const size_t n = s.T.size();
    const int points = static_cast<int>(n);
    const size_t edge = std::min<size_t>(3, n / 2);
    const double start = meanOf(s.R, 0, 1);
    const double final = meanOf(s.R, n - edge, edge);
    const double noise = noiseOf(s.R);
    const double change = std::abs(final - start);
    if (!(change > kNoiseMultiple * noise)) {
        addMissing(figures, "the resistance did not change by more than its noise");
        return figures;
    }
    const std::optional<FitResult> fit =
        fitStepResponse(s.T, s.R, {final, start - final, startingTau(s, start, final)});
    if (!fit) {
        addMissing(figures, "the step response could not be fitted");
        return figures;
    }
    const double tau = fit->Parameters[2];
    const double uTau = fit->uncertainty(2);
    if (tau > kMaxTauOverSpan * s.T.back()) {
        addMissing(figures, "the resistance was still far from settling when the run ended");
        return figures;
    }
    if (!(uTau < tau)) {
        addMissing(figures, "the samples are too noisy to fit (the uncertainty exceeds the value)");
        return figures;
    }
    const double rFinal = fit->Parameters[0];
    const double uFinal = fit->uncertainty(0);
    const size_t freedom = fit->freedom();
    figures.Items.push_back(
        withCoverage(valueFigure("ApparentTimeConstant", "time constant", "s", tau, uTau, points,
                                 "as fitted at constant current, drawn"),
                     freedom));
    FittedCurve curve;
    curve.Form = FittedCurve::Shape::StepResponse;
    curve.X = "Time";
    curve.Y = {"RDc"};
    curve.Parameters = fit->Parameters;
    curve.Origin = s.Origin;
    curve.From = s.Origin;
    curve.To = s.Origin + s.T.back();
    curve.Description =
        "curve over RDc: the fitted step response with the apparent time constant, not the "
        "thermal one";
    addCurveIfFinite(figures.Curves, std::move(curve));
    if (constants.RAmb && *constants.RAmb > 0) {
        // At a constant current the power grows with the resistance, which slows the approach
        // by the factor 1 / (1 - G), G the electrothermal loop gain (remainingGain).
        const double rAmb = *constants.RAmb;
        const double thermal = tau * remainingGain(table, constants, rFinal);
        // The fit's time constant and final value move together (a longer approach ends
        // higher), which their covariance takes off the ratio's variance.
        double relativeVariance = uTau * uTau / (tau * tau) + uFinal * uFinal / (rFinal * rFinal) -
                                  2.0 * fit->Covariance[0][2] / (tau * rFinal);
        std::string note = "corrected for the heating by the current";
        size_t thermalFreedom = freedom;
        if (const auto ambient = ambientReadingNoise(s, tau)) {
            relativeVariance += ambient->first * ambient->first / (rAmb * rAmb);
            thermalFreedom = std::min(freedom, ambient->second);
        } else {
            note += "; without RAmb's reading noise (the file holds no usable RAc)";
        }
        figures.Items.push_back(withCoverage(
            valueFigure("ThermalTimeConstant", "thermal time constant", "s", thermal,
                        thermal * std::sqrt(std::max(0.0, relativeVariance)), points, note),
            thermalFreedom));
    } else {
        figures.Items.push_back(missingFigure(
            "ThermalTimeConstant", "thermal time constant", "s",
            "the ambient resistance RAmb is not known (Ambient Resistance measures it)"));
    }
    figures.Items.push_back(withCoverage(
        valueFigure("FinalResistance", "final resistance", "Ohm", rFinal, uFinal, points),
        freedom));
    const double startValue = rFinal + fit->Parameters[1];
    const double uStart = std::sqrt(
        std::max(0.0, fit->Covariance[0][0] + fit->Covariance[1][1] + 2.0 * fit->Covariance[0][1]));
    figures.Items.push_back(withCoverage(
        valueFigure("StartResistance", "start resistance", "Ohm", startValue, uStart, points),
        freedom));
    figures.Items.push_back(secondTimeConstant(s, *fit));
    const double ln9 = std::log(9.0);
    figures.Items.push_back(withCoverage(
        valueFigure("RiseTime", "10-90 % rise time", "s", ln9 * tau, ln9 * uTau, points), freedom));
    const double mean = meanOf(s.R, 0, n);
    double total = 0;
    for (double r : s.R)
        total += (r - mean) * (r - mean);
    figures.Items.push_back(valueFigure("ResidualRms", "residual RMS", "Ohm",
                                        std::sqrt(fit->ResidualSumOfSquares / n), std::nullopt,
                                        points));
    figures.Items.push_back(valueFigure(
        "RSquared", "R\u00b2", "", 1.0 - fit->ResidualSumOfSquares / total, std::nullopt, points));
    return figures;
}
