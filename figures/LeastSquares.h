// Least-squares fits of the figures: polynomials and step responses, each with its covariance.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

// A fit's parameters with their covariance scaled by the residual variance, so the square root
// of a diagonal element is the parameter's standard uncertainty.
struct FitResult {
    std::vector<double> Parameters;
    std::vector<std::vector<double>> Covariance;
    double ResidualSumOfSquares = 0;
    size_t Points = 0;

    double uncertainty(size_t parameter) const;
    // Degrees of freedom left after the fit: points less parameters.
    size_t freedom() const { return Points - Parameters.size(); }
};

// y = c0 + c1 x (+ c2 x^2 ...) for degree 1, 2, ...; none when there are not more points than
// parameters or the x values do not span the degree (all equal).
std::optional<FitResult> fitPolynomial(const std::vector<double>& x, const std::vector<double>& y,
                                       int degree);

// The response of a first-order system to a step, with time t counted from the first sample:
// y = Final + sum_k Amplitude_k exp(-t / Tau_k). Parameters: Final, then Amplitude and Tau of each
// exponential. start holds their starting values; none when the fit does not converge to a
// finite result.
std::optional<FitResult> fitStepResponse(const std::vector<double>& t, const std::vector<double>& y,
                                         const std::vector<double>& start);

// The value of that step response at t.
double stepResponse(const std::vector<double>& parameters, double t);

// The coverage factor of a 95 % interval for a standard uncertainty estimated from a scatter with
// that many degrees of freedom: the two-sided 95 % point of Student's t (12.7 for one, 3.18 for
// three, 1.98 for a hundred); none for no degree of freedom.
std::optional<double> coverageFactor95(size_t freedom);

// The probability that a model with extraParameters more parameters lowers the residual sum of
// squares from simpler to richer by chance (an F test); small means the richer model fits
// significantly better.
double chanceOfBetterFit(double simpler, double richer, size_t extraParameters,
                         size_t richerFreedom);
