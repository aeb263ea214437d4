// The figures of a C-V run: resistance and estimated temperature over the load power.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "figures/LeastSquares.h"
#include "figures/RunFigures.h"
#include "platform/CNumeric.h"
#include "records/ResistanceSource.h"

namespace {

// Fewest samples for a straight line with an uncertainty.
constexpr size_t kMinPoints = 3;
// A quadratic term counts when it is this many standard uncertainties away from zero ...
constexpr double kSignificance = 3.0;
// ... and the straight line leaves more than rounding in the residuals: of exact data both the
// term and its uncertainty are rounding, and their ratio means nothing.
constexpr double kRoundingShare = 1e-20;

// The uncertainty of RAmb, which the temperature rule divides by and no fit of the C-V rows sees:
// RAmb is one reading of the resistance these rows hold (at the ambient current, and through the
// same source), so its standard uncertainty is the scatter of one row about the resistance line.
struct AmbientReading {
    double Uncertainty = 0;  // Ohm
    size_t Freedom = 0;      // degrees of freedom of that scatter
};

struct CvSamples {
    std::vector<double> Power;        // mW
    std::vector<double> Resistance;   // Ohm
    std::vector<double> Temperature;  // °C; empty when the constants are not known
    // The resistance column fitted, then the one of RDc and RAc it is taken from (ResSource).
    std::vector<std::string> ResistanceColumns;
    std::string Missing;        // why no figure can be computed at all
    std::string NoTemperature;  // why there is no temperature
};

std::string countText(size_t count) {
    return std::to_string(count) + (count == 1 ? " usable sample" : " usable samples");
}

std::string degreesText(double celsius) {
    char text[32];
    platform::formatC(text, sizeof text, "%.0f \u00b0C", celsius);
    return text;
}

// The program's temperature rule (the estimate of TempEst), for a constant set that allows it.
double temperatureOf(double resistance, const HeaterConstants& c) {
    return (resistance / *c.RAmb - 1.0) * 1000.0 / *c.Alpha + *c.TempAmb;
}

std::string whyNoTemperature(const HeaterConstants& c) {
    if (!c.RAmb || !(*c.RAmb > 0))
        return "the ambient resistance RAmb is not known (Ambient Resistance measures it)";
    if (!c.Alpha || !(*c.Alpha > 0))
        return "the coefficient Alpha is not known";
    if (!c.TempAmb)
        return "the ambient temperature TempAmb is not known";
    return {};
}

CvSamples samplesOf(const ResultTable& table, const HeaterConstants& constants) {
    CvSamples samples;
    const std::vector<double>* power = table.column("PLoad");
    // The heater resistance the program used (RDc or RAc, as ResSource chose), else RDc.
    const char* resistanceName = table.column("Resistance") != nullptr ? "Resistance" : "RDc";
    const std::vector<double>* resistance = table.column(resistanceName);
    if (power == nullptr || resistance == nullptr) {
        samples.Missing = power == nullptr ? "the file holds no PLoad column"
                                           : "the file holds no resistance column";
        return samples;
    }
    samples.ResistanceColumns.push_back(resistanceName);
    if (const auto source = firstFiniteValue(table, "ResSource");
        source && resistance != table.column("RDc"))
        samples.ResistanceColumns.push_back(resistanceSourceName(*source));
    size_t dropped = 0;
    for (size_t row = 0; row < table.rows(); ++row) {
        const double p = (*power)[row];
        const double r = (*resistance)[row];
        // A negative power or resistance is a reading of nothing (or of a fault), not a point.
        if (!std::isfinite(p) || !std::isfinite(r) || p < 0 || r <= 0) {
            ++dropped;
            continue;
        }
        samples.Power.push_back(p);
        samples.Resistance.push_back(r);
    }
    if (samples.Power.size() < kMinPoints) {
        samples.Missing = "only " + countText(samples.Power.size()) + ", at least " +
                          std::to_string(kMinPoints) + " needed";
        if (dropped > 0)
            samples.Missing += " (" + std::to_string(dropped) +
                               " with a negative, zero or missing power or resistance left out)";
        return samples;
    }
    const auto [low, high] = std::minmax_element(samples.Power.begin(), samples.Power.end());
    if (*low == *high) {
        samples.Missing = "the power did not change";
        return samples;
    }
    samples.NoTemperature = whyNoTemperature(constants);
    if (samples.NoTemperature.empty())
        for (double r : samples.Resistance)
            samples.Temperature.push_back(temperatureOf(r, constants));
    return samples;
}

// A standard uncertainty with RAmb's added: sensitivity is the figure's change per Ohm of RAmb.
double withAmbient(double fitted, double sensitivity, const AmbientReading& ambient) {
    return std::hypot(fitted, sensitivity * ambient.Uncertainty);
}

// The sum of squares about the mean.
double spreadOf(const std::vector<double>& values) {
    double mean = 0;
    for (double value : values)
        mean += value / static_cast<double>(values.size());
    double sum = 0;
    for (double value : values)
        sum += (value - mean) * (value - mean);
    return sum;
}

// The fitted polynomial over the measured power, as a curve of the columns it fits.
void addPowerCurve(HeaterFigures& figures, const CvSamples& s, const FitResult& fit,
                   std::vector<std::string> columns, const std::string& description) {
    const auto [low, high] = std::minmax_element(s.Power.begin(), s.Power.end());
    FittedCurve curve;
    curve.X = "PLoad";
    curve.Y = std::move(columns);
    curve.Parameters = fit.Parameters;
    curve.From = *low;
    curve.To = *high;
    curve.Description = description;
    addCurveIfFinite(figures.Curves, std::move(curve));
}

// The power at which the fitted temperature curve reaches target, with its standard uncertainty
// from the fit's covariance; none when the curve does not reach it.
std::optional<std::pair<double, double>> powerAt(const FitResult& fit, double target) {
    const std::vector<double>& c = fit.Parameters;
    const double c2 = c.size() > 2 ? c[2] : 0.0;
    double power = 0;
    if (c2 == 0) {
        power = (target - c[0]) / c[1];
    } else {
        const double discriminant = c[1] * c[1] - 4.0 * c2 * (c[0] - target);
        if (discriminant < 0)
            return std::nullopt;
        // The root on the rising side, where the line alone would put it.
        const double linear = (target - c[0]) / c[1];
        const double a = (-c[1] + std::sqrt(discriminant)) / (2.0 * c2);
        const double b = (-c[1] - std::sqrt(discriminant)) / (2.0 * c2);
        power = std::abs(a - linear) < std::abs(b - linear) ? a : b;
    }
    // The root of c0 + c1 P + c2 P^2 = target moves with each coefficient by -P^i / slope.
    const double slope = c[1] + 2.0 * c2 * power;
    if (!(slope > 0) || !std::isfinite(power))
        return std::nullopt;
    std::vector<double> gradient(c.size());
    for (size_t i = 0; i < c.size(); ++i)
        gradient[i] = -std::pow(power, static_cast<double>(i)) / slope;
    double variance = 0;
    for (size_t i = 0; i < c.size(); ++i)
        for (size_t j = 0; j < c.size(); ++j)
            variance += gradient[i] * fit.Covariance[i][j] * gradient[j];
    return std::make_pair(power, std::sqrt(std::max(0.0, variance)));
}

void addTemperatureFigures(HeaterFigures& figures, const CvSamples& s,
                           const HeaterConstants& constants, const AmbientReading& ambient,
                           const FigureOptions& options) {
    const int n = static_cast<int>(s.Power.size());
    const std::string& noTemperature = !s.Missing.empty() ? s.Missing : s.NoTemperature;
    const std::string workingTitle = "power at " + degreesText(options.WorkingTemperatureC);
    if (!noTemperature.empty()) {
        figures.Items.push_back(
            missingFigure("ThermalResistance", "thermal resistance", "K/mW", noTemperature));
        figures.Items.push_back(
            missingFigure("QuadraticTerm", "quadratic term", "K/mW\u00b2", noTemperature));
        figures.Items.push_back(
            missingFigure("PowerAtWorkingTemperature", workingTitle, "mW", noTemperature));
        figures.Items.push_back(
            missingFigure("HighestTemperature", "highest temperature", "\u00b0C", noTemperature));
        return;
    }
    // The temperature rule's RAmb scales every temperature rise: a temperature moves by
    // -(T - TempAmb + 1000/Alpha) / RAmb, a slope by -slope / RAmb, per Ohm of RAmb.
    const double rAmb = *constants.RAmb;
    const auto temperatureSensitivity = [&](double temperature) {
        return -(temperature - *constants.TempAmb + 1000.0 / *constants.Alpha) / rAmb;
    };
    const std::optional<FitResult> line = fitPolynomial(s.Power, s.Temperature, 1);
    const size_t lineFreedom = line ? std::min(line->freedom(), ambient.Freedom) : 0;
    if (line)
        figures.Items.push_back(withCoverage(
            valueFigure("ThermalResistance", "thermal resistance", "K/mW", line->Parameters[1],
                        withAmbient(line->uncertainty(1), -line->Parameters[1] / rAmb, ambient), n),
            lineFreedom));
    else
        figures.Items.push_back(missingFigure("ThermalResistance", "thermal resistance", "K/mW",
                                              "the straight line could not be fitted"));

    const std::optional<FitResult> curve = fitPolynomial(s.Power, s.Temperature, 2);
    bool curved = false;
    if (line && line->ResidualSumOfSquares <= kRoundingShare * spreadOf(s.Temperature)) {
        figures.Items.push_back(missingFigure("QuadraticTerm", "quadratic term", "K/mW\u00b2",
                                              "the temperature lies on a straight line"));
    } else if (!curve) {
        figures.Items.push_back(missingFigure("QuadraticTerm", "quadratic term", "K/mW\u00b2",
                                              "too few samples for a curve"));
    } else if (std::abs(curve->Parameters[2]) > kSignificance * curve->uncertainty(2) &&
               curve->uncertainty(2) > 0) {
        curved = true;
        figures.Items.push_back(withCoverage(
            valueFigure("QuadraticTerm", "quadratic term", "K/mW\u00b2", curve->Parameters[2],
                        withAmbient(curve->uncertainty(2), -curve->Parameters[2] / rAmb, ambient),
                        n),
            std::min(curve->freedom(), ambient.Freedom)));
    } else {
        figures.Items.push_back(missingFigure(
            "QuadraticTerm", "quadratic term", "K/mW\u00b2",
            "not significant (the temperature rises in a straight line with the power)"));
    }

    const FitResult* used = curved ? &*curve : line ? &*line : nullptr;
    if (used != nullptr)
        addPowerCurve(figures, s, *used, {"TempEst"},
                      std::string("curve over TempEst: the fitted ") +
                          (curved ? "quadratic" : "straight line") + " over PLoad");
    const auto [coolest, hottest] = std::minmax_element(s.Temperature.begin(), s.Temperature.end());
    const double target = options.WorkingTemperatureC;
    if (used == nullptr || !(used->Parameters[1] > 0)) {
        figures.Items.push_back(missingFigure("PowerAtWorkingTemperature", workingTitle, "mW",
                                              "the temperature does not rise with the power"));
    } else if (const auto power = powerAt(*used, target); !power) {
        figures.Items.push_back(missingFigure("PowerAtWorkingTemperature", workingTitle, "mW",
                                              "the fitted curve does not reach it"));
    } else {
        const bool inside = target >= *coolest && target <= *hottest;
        const std::string note = inside
                                     ? "interpolated"
                                     : "extrapolated beyond the measured " + degreesText(*coolest) +
                                           " to " + degreesText(*hottest);
        const std::vector<double>& c = used->Parameters;
        const double slope = c[1] + (curved ? 2.0 * c[2] * power->first : 0.0);
        const double uncertainty =
            withAmbient(power->second, -temperatureSensitivity(target) / slope, ambient);
        figures.Items.push_back(withCoverage(valueFigure("PowerAtWorkingTemperature", workingTitle,
                                                         "mW", power->first, uncertainty, n, note),
                                             std::min(used->freedom(), ambient.Freedom)));
    }

    // The scatter of one temperature about the line is the uncertainty of any one of them.
    std::optional<double> scatter;
    if (line && line->freedom() > 0)
        scatter = withAmbient(
            std::sqrt(line->ResidualSumOfSquares / static_cast<double>(line->freedom())),
            temperatureSensitivity(*hottest), ambient);
    figures.Items.push_back(withCoverage(
        valueFigure("HighestTemperature", "highest temperature", "\u00b0C", *hottest, scatter, n),
        lineFreedom));
}

}  // namespace

HeaterFigures currentVoltageFigures(const ResultTable& table, const HeaterConstants& given,
                                    const FigureOptions& options) {
    HeaterFigures figures;
    figures.Run = RunKind::CurrentVoltage;
    figures.Model =
        "least-squares straight lines over PLoad: the heater resistance, and the temperature "
        "TempAmb + (R/RAmb - 1) * 1000/Alpha (a quadratic term where it is significant)";
    const HeaterConstants constants = withTableConstants(table, given);
    const CvSamples s = samplesOf(table, constants);
    const int n = static_cast<int>(s.Power.size());
    const std::optional<FitResult> line =
        s.Missing.empty() ? fitPolynomial(s.Power, s.Resistance, 1) : std::nullopt;
    const std::string noLine = !s.Missing.empty() ? s.Missing : "the line could not be fitted";
    AmbientReading ambient;
    if (line) {
        figures.Items.push_back(
            withCoverage(valueFigure("ResistanceAtZeroPower", "resistance at zero power", "Ohm",
                                     line->Parameters[0], line->uncertainty(0), n),
                         line->freedom()));
        figures.Items.push_back(
            withCoverage(valueFigure("ResistanceSlope", "resistance rise with power", "Ohm/mW",
                                     line->Parameters[1], line->uncertainty(1), n),
                         line->freedom()));
        ambient.Freedom = line->freedom();
        ambient.Uncertainty =
            std::sqrt(line->ResidualSumOfSquares / static_cast<double>(ambient.Freedom));
        std::string columns = s.ResistanceColumns.front();
        for (size_t i = 1; i < s.ResistanceColumns.size(); ++i)
            columns += " and " + s.ResistanceColumns[i];
        addPowerCurve(figures, s, *line, s.ResistanceColumns,
                      "curve over " + columns + ": the fitted straight line over PLoad");
    } else {
        figures.Items.push_back(
            missingFigure("ResistanceAtZeroPower", "resistance at zero power", "Ohm", noLine));
        figures.Items.push_back(
            missingFigure("ResistanceSlope", "resistance rise with power", "Ohm/mW", noLine));
    }
    addTemperatureFigures(figures, s, constants, ambient, options);
    return figures;
}
