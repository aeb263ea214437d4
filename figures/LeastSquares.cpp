// Least-squares fits with GSL: linear least squares for polynomials, the trust-region nonlinear
// solver for step responses.
#include "figures/LeastSquares.h"

#include <gsl/gsl_blas.h>
#include <gsl/gsl_cdf.h>
#include <gsl/gsl_errno.h>
#include <gsl/gsl_multifit.h>
#include <gsl/gsl_multifit_nlinear.h>

#include <cmath>
#include <memory>

namespace {

// GSL aborts the program on an error unless told otherwise; every failure is handled here.
struct ErrorHandlerOff {
    ErrorHandlerOff() { gsl_set_error_handler_off(); }
};
// Constructed during static initialisation, so GSL's handler, which is shared by the whole
// process, is already off when ordinary calls reach the fits. A failing GSL call then returns a
// status code, which is why the fits below compare results with GSL_SUCCESS.
const ErrorHandlerOff errorHandlerOff;

// These deleters let unique_ptr release the GSL objects on each early return of the fits.
struct MatrixFree {
    void operator()(gsl_matrix* m) const { gsl_matrix_free(m); }
};
struct VectorFree {
    void operator()(gsl_vector* v) const { gsl_vector_free(v); }
};
using Matrix = std::unique_ptr<gsl_matrix, MatrixFree>;
using Vector = std::unique_ptr<gsl_vector, VectorFree>;

Matrix matrix(size_t rows, size_t columns) {
    return Matrix(gsl_matrix_calloc(rows, columns));
}
Vector vector(size_t size) {
    return Vector(gsl_vector_calloc(size));
}

// A single NaN or infinity rejects the whole fit. GSL_SUCCESS alone does not rule one out, since a
// non-finite sample can pass through the arithmetic into the results.
bool allFinite(const FitResult& fit) {
    for (double p : fit.Parameters)
        if (!std::isfinite(p))
            return false;
    for (const std::vector<double>& row : fit.Covariance)
        for (double c : row)
            if (!std::isfinite(c))
                return false;
    return std::isfinite(fit.ResidualSumOfSquares);
}

// Copies everything out of GSL's memory, so the result outlives the solver's workspace. The
// covariance elements are multiplied by scale: 1.0 where GSL has already applied the residual
// variance, that variance itself where it has not.
FitResult resultOf(const gsl_vector* parameters, const gsl_matrix* covariance, double scale,
                   double residualSumOfSquares, size_t points) {
    FitResult fit;
    const size_t count = parameters->size;
    fit.Parameters.resize(count);
    fit.Covariance.assign(count, std::vector<double>(count));
    for (size_t i = 0; i < count; ++i) {
        fit.Parameters[i] = gsl_vector_get(parameters, i);
        for (size_t j = 0; j < count; ++j)
            fit.Covariance[i][j] = gsl_matrix_get(covariance, i, j) * scale;
    }
    fit.ResidualSumOfSquares = residualSumOfSquares;
    fit.Points = points;
    return fit;
}

// Borrowed pointers to the caller's samples, handed to the callbacks through GSL's untyped params
// pointer. Both vectors must outlive the solver run.
struct StepData {
    const std::vector<double>* T;
    const std::vector<double>* Y;
};

// Each residual is model minus measurement. The sign must stay this way round, because
// stepJacobian gives the derivatives of the model with a positive sign.
int stepResiduals(const gsl_vector* p, void* data, gsl_vector* f) {
    const StepData& d = *static_cast<const StepData*>(data);
    std::vector<double> parameters(p->size);
    for (size_t i = 0; i < p->size; ++i)
        parameters[i] = gsl_vector_get(p, i);
    for (size_t i = 0; i < d.T->size(); ++i)
        gsl_vector_set(f, i, stepResponse(parameters, (*d.T)[i]) - (*d.Y)[i]);
    return GSL_SUCCESS;
}

int stepJacobian(const gsl_vector* p, void* data, gsl_matrix* jacobian) {
    const StepData& d = *static_cast<const StepData*>(data);
    // The parameters are one final value and then pairs, so 5 parameters give (5 - 1) / 2 = 2
    // exponentials, with Jacobian columns 1 and 2 for the first pair and 3 and 4 for the second.
    const size_t exponentials = (p->size - 1) / 2;
    for (size_t i = 0; i < d.T->size(); ++i) {
        const double t = (*d.T)[i];
        gsl_matrix_set(jacobian, i, 0, 1.0);
        for (size_t k = 0; k < exponentials; ++k) {
            const double amplitude = gsl_vector_get(p, 1 + 2 * k);
            const double tau = gsl_vector_get(p, 2 + 2 * k);
            const double decay = std::exp(-t / tau);
            gsl_matrix_set(jacobian, i, 1 + 2 * k, decay);
            // The derivative of A exp(-t / tau) by tau is A exp(-t / tau) t / tau^2; with A = 2,
            // tau = 1 and t = 1 it is about 0.736. A change to stepResponse needs the matching
            // change here.
            gsl_matrix_set(jacobian, i, 2 + 2 * k, amplitude * decay * t / (tau * tau));
        }
    }
    return GSL_SUCCESS;
}

}  // namespace

double FitResult::uncertainty(size_t parameter) const {
    return std::sqrt(Covariance[parameter][parameter]);
}

std::optional<FitResult> fitPolynomial(const std::vector<double>& x, const std::vector<double>& y,
                                       int degree) {
    const size_t count = static_cast<size_t>(degree) + 1;
    const size_t points = x.size();
    // Requiring more points than parameters leaves at least one degree of freedom for the residual
    // variance: a straight line has 2 parameters and needs 3 points.
    if (degree < 1 || points != y.size() || points <= count)
        return std::nullopt;
    // Distinct x values: fewer than the parameters leave the fit undetermined.
    std::vector<double> distinct;
    // The search stops as soon as count distinct values are found, so the list stays short even
    // for many samples. For a straight line, x = 3, 3, 5, ... is settled at the third sample.
    for (double value : x) {
        bool seen = false;
        for (double other : distinct)
            seen = seen || other == value;
        if (!seen)
            distinct.push_back(value);
        if (distinct.size() >= count)
            break;
    }
    if (distinct.size() < count)
        return std::nullopt;
    Matrix design = matrix(points, count);
    Vector observed = vector(points);
    for (size_t i = 0; i < points; ++i) {
        double power = 1.0;
        // The power is stored before it is multiplied on, so x = 2 at degree 2 fills the row 1, 2,
        // 4.
        for (size_t j = 0; j < count; ++j, power *= x[i])
            gsl_matrix_set(design.get(), i, j, power);
        gsl_vector_set(observed.get(), i, y[i]);
    }
    Vector parameters = vector(count);
    Matrix covariance = matrix(count, count);
    double chiSquare = 0;
    std::unique_ptr<gsl_multifit_linear_workspace, decltype(&gsl_multifit_linear_free)> work(
        gsl_multifit_linear_alloc(points, count), &gsl_multifit_linear_free);
    if (gsl_multifit_linear(design.get(), observed.get(), parameters.get(), covariance.get(),
                            &chiSquare, work.get()) != GSL_SUCCESS)
        return std::nullopt;
    // GSL scales the covariance by the residual variance itself.
    FitResult fit = resultOf(parameters.get(), covariance.get(), 1.0, chiSquare, points);
    if (!allFinite(fit))
        return std::nullopt;
    return fit;
}

// Shared by stepResiduals and callers outside the fit. Parameters 10, -4, 2 give 6 at t = 0 and
// about 8.53 at t = 2, approaching 10. The list must hold at least the final value.
double stepResponse(const std::vector<double>& parameters, double t) {
    double value = parameters[0];
    for (size_t k = 1; k + 1 < parameters.size(); k += 2)
        value += parameters[k] * std::exp(-t / parameters[k + 1]);
    return value;
}

std::optional<FitResult> fitStepResponse(const std::vector<double>& t, const std::vector<double>& y,
                                         const std::vector<double>& start) {
    const size_t points = t.size();
    const size_t count = start.size();
    // The count must be odd and at least 3: a final value plus whole pairs of amplitude and time
    // constant. More points than parameters keep the divisor of the variance below at 1 or more.
    if (count < 3 || count % 2 == 0 || points != y.size() || points <= count)
        return std::nullopt;
    StepData data{&t, &y};
    gsl_multifit_nlinear_fdf fdf{};
    fdf.f = stepResiduals;
    fdf.df = stepJacobian;
    fdf.n = points;
    fdf.p = count;
    fdf.params = &data;
    gsl_multifit_nlinear_parameters settings = gsl_multifit_nlinear_default_parameters();
    std::unique_ptr<gsl_multifit_nlinear_workspace, decltype(&gsl_multifit_nlinear_free)> work(
        gsl_multifit_nlinear_alloc(gsl_multifit_nlinear_trust, &settings, points, count),
        &gsl_multifit_nlinear_free);
    if (!work)
        return std::nullopt;
    Vector initial = vector(count);
    for (size_t i = 0; i < count; ++i)
        gsl_vector_set(initial.get(), i, start[i]);
    if (gsl_multifit_nlinear_init(initial.get(), &fdf, work.get()) != GSL_SUCCESS)
        return std::nullopt;
    constexpr size_t kMaxIterations = 200;
    constexpr double kTolerance = 1e-10;
    int info = 0;
    // Success means one of the convergence tests was met. Running out of iterations is reported as
    // an error status, so an unconverged position is not passed on as a fit.
    if (gsl_multifit_nlinear_driver(kMaxIterations, kTolerance, kTolerance, kTolerance, nullptr,
                                    nullptr, &info, work.get()) != GSL_SUCCESS)
        return std::nullopt;
    // The residual vector belongs to the workspace, so work must stay alive while it is read. Its
    // product with itself is the residual sum of squares.
    const gsl_vector* residuals = gsl_multifit_nlinear_residual(work.get());
    double chiSquare = 0;
    gsl_blas_ddot(residuals, residuals, &chiSquare);
    Matrix covariance = matrix(count, count);
    if (gsl_multifit_nlinear_covar(gsl_multifit_nlinear_jac(work.get()), 0.0, covariance.get()) !=
        GSL_SUCCESS)
        return std::nullopt;
    // The nonlinear covariance comes back without the residual variance, unlike the polynomial
    // one, so it is scaled here: a sum of 0.6 from 9 points and 3 parameters gives 0.6 / 6 = 0.1.
    const double variance = chiSquare / static_cast<double>(points - count);
    FitResult fit = resultOf(gsl_multifit_nlinear_position(work.get()), covariance.get(), variance,
                             chiSquare, points);
    if (!allFinite(fit))
        return std::nullopt;
    // Time constants sit at the even indices from 2. The solver is unconstrained and may settle on
    // a negative one, which describes a growing exponential; amplitudes may have either sign.
    for (size_t k = 2; k < count; k += 2)
        if (!(fit.Parameters[k] > 0))
            return std::nullopt;
    return fit;
}

std::optional<double> coverageFactor95(size_t freedom) {
    if (freedom == 0)
        return std::nullopt;
    // A two-sided 95 % interval leaves 2.5 % in each tail, hence the quantile at 0.975.
    return gsl_cdf_tdist_Pinv(0.975, static_cast<double>(freedom));
}

double chanceOfBetterFit(double simpler, double richer, size_t extraParameters,
                         size_t richerFreedom) {
    // Without an improvement there is nothing to test. The negated comparison also sends NaN here,
    // to the answer that favours the simpler model.
    if (richerFreedom == 0 || !(simpler > richer))
        return 1.0;
    // A richer model with no residual left would make the ratio below divide by zero; its gain
    // counts as certain.
    if (!(richer > 0))
        return 0.0;
    // The gain per extra parameter over the richer model's residual variance. Sums of 12 and 8
    // with 2 extra parameters and 10 degrees of freedom give (4 / 2) / (8 / 10) = 2.5, a chance of
    // about 0.13.
    const double f = ((simpler - richer) / static_cast<double>(extraParameters)) /
                     (richer / static_cast<double>(richerFreedom));
    return gsl_cdf_fdist_Q(f, static_cast<double>(extraParameters),
                           static_cast<double>(richerFreedom));
}
