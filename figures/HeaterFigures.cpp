// The figures of a run and their text for the operator.
#include "figures/HeaterFigures.h"

#include <cmath>
#include <utility>

#include "figures/LeastSquares.h"
#include "platform/CNumeric.h"

namespace {

// Decimals that show an uncertainty with two significant digits, and its value to the same place.
int decimalsFor(double uncertainty) {
    // -1 tells number() to fall back to six significant digits. The negated test catches NaN as
    // well as zero, before log10 sees them.
    if (!(uncertainty > 0))
        return -1;
    // For 0.0234 the floor of log10 is -2, giving 3 decimals and "0.023"; for 123 it is 2, giving
    // -1, which is raised to 0 below so that it is not taken for the fallback.
    const int decimals = 1 - static_cast<int>(std::floor(std::log10(uncertainty)));
    return decimals < 0 ? 0 : decimals > 12 ? 12 : decimals;
}

std::string number(double value, int decimals) {
    char text[64];
    if (decimals < 0)
        platform::formatC(text, sizeof text, "%.6g", value);
    else
        platform::formatC(text, sizeof text, "%.*f", decimals, value);
    return text;
}

}  // namespace

// The pointer leads into Items and is good only until that vector changes. The first match wins.
const Figure* HeaterFigures::find(const std::string& key) const {
    for (const Figure& figure : Items)
        if (figure.Key == key)
            return &figure;
    return nullptr;
}

const FittedCurve* HeaterFigures::curve(const std::string& x, const std::string& y) const {
    for (const FittedCurve& each : Curves)
        if (each.fits(x, y))
            return &each;
    return nullptr;
}

Figure valueFigure(std::string key, std::string title, std::string unit, double value,
                   std::optional<double> uncertainty, int points, std::string note) {
    // A failed fit becomes a missing figure here, so a Value set by this function is finite.
    if (!std::isfinite(value))
        return missingFigure(std::move(key), std::move(title), std::move(unit),
                             "the fit gave no finite value");
    Figure figure;
    figure.Key = std::move(key);
    figure.Title = std::move(title);
    figure.Unit = std::move(unit);
    figure.Value = value;
    // An unusable uncertainty is dropped while the value stays.
    if (uncertainty && std::isfinite(*uncertainty) && *uncertainty >= 0)
        figure.Uncertainty = uncertainty;
    figure.Points = points;
    figure.Note = std::move(note);
    return figure;
}

Figure withCoverage(Figure figure, size_t freedom) {
    const std::optional<double> factor = coverageFactor95(freedom);
    // The product is tested too, as two finite numbers can overflow. On any failure Expanded stays
    // unset and CoverageFactor 0.
    if (!figure.Uncertainty || !factor || !std::isfinite(*factor * *figure.Uncertainty))
        return figure;
    figure.CoverageFactor = *factor;
    figure.Expanded = *factor * *figure.Uncertainty;
    return figure;
}

Figure missingFigure(std::string key, std::string title, std::string unit, const std::string& why) {
    Figure figure;
    // Built first, because title is moved from two lines further down.
    figure.Reason = "no " + title + ": " + why;
    figure.Key = std::move(key);
    figure.Title = std::move(title);
    figure.Unit = std::move(unit);
    return figure;
}

std::string figureText(const Figure& figure) {
    if (!figure.Value)
        return figure.Reason;
    // The interval shown is the expanded one where there is one; the standard uncertainty follows.
    const std::optional<double> shown = figure.Expanded ? figure.Expanded : figure.Uncertainty;
    // Value and interval share one count of decimals: 0.0400213 with 0.000068 gives 6, shown as
    // 0.040021 ± 0.000068.
    const int decimals = shown ? decimalsFor(*shown) : -1;
    std::string text = figure.Title + ": " + number(*figure.Value, decimals);
    if (shown)
        text += " \u00b1 " + number(*shown, decimals);
    if (!figure.Unit.empty())
        text += " " + figure.Unit;
    std::string details;
    const auto add = [&details](const std::string& detail) {
        details += (details.empty() ? "" : ", ") + detail;
    };
    // The standard uncertainty gets its own decimals, as it is smaller than the expanded one when
    // the factor exceeds 1 and could lose digits at the shared count.
    if (figure.Expanded && figure.Uncertainty)
        add("95 %, u = " + number(*figure.Uncertainty, decimalsFor(*figure.Uncertainty)));
    if (!figure.Note.empty())
        add(figure.Note);
    if (figure.Points > 0)
        add(std::to_string(figure.Points) + (figure.Points == 1 ? " point" : " points"));
    return details.empty() ? text : text + " (" + details + ")";
}

// Missing figures are listed as well, each with its reason as the line.
std::string figuresText(const HeaterFigures& figures) {
    std::string text;
    for (const Figure& figure : figures.Items)
        text += figureText(figure) + "\n";
    for (const FittedCurve& curve : figures.Curves)
        text += curve.Description + "\n";
    return text;
}
