// The model a run's figures were fitted with, as a curve to draw over the samples it fits.
#pragma once

#include <string>
#include <vector>

struct FittedCurve {
    enum class Shape {
        Polynomial,    // y = c0 + c1 x (+ c2 x^2)
        StepResponse,  // y = Final + Amplitude exp(-(x - Origin) / Tau)
    };
    Shape Form = Shape::Polynomial;
    std::string X;               // the column of the abscissa ("PLoad", "Time")
    std::vector<std::string> Y;  // the columns whose samples it fits ("Resistance", "RDc")
    // Polynomial: c0, c1 (, c2). Step response: Final, Amplitude and Tau (s), as stepResponse
    // of figures/LeastSquares.h takes them.
    std::vector<double> Parameters;
    double From = 0;  // the range of X the fitted samples span, in X's unit
    double To = 0;
    double Origin = 0;  // step response: the X of the first sample, from which its time counts
    std::string Description;  // what the curve shows, a whole sentence for the operator

    // The model's value at x.
    double valueAt(double x) const;
    // True when it fits the samples of y over x.
    bool fits(const std::string& x, const std::string& y) const;
};

// A curve's points to draw, evenly over its range, both ends included.
struct CurveSamples {
    std::vector<double> X;
    std::vector<double> Y;
};
CurveSamples sampleCurve(const FittedCurve& curve, size_t count);

// Adds the curve unless a parameter or an end of its range is not finite or the range is empty,
// so that no curve is ever drawn of a fit that failed.
void addCurveIfFinite(std::vector<FittedCurve>& curves, FittedCurve curve);
