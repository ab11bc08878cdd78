// Inverse error functions of device math: a rational first guess refined by
// Newton steps on the C library's erf and erfc.
#include <cmath>
#include <limits>

#include "cudahost/device_math.hpp"

namespace cudahost {
namespace detail {
namespace {

constexpr double twoOverSqrtPi = 1.1283791670955126;

// A first guess good to a few digits over (-1, 1).
double initialInverseErf(double x) {
    double w = -std::log((1.0 - x) * (1.0 + x));
    double p;
    if (w < 5.0) {
        w -= 2.5;
        p = 2.81022636e-08;
        p = 3.43273939e-07 + p * w;
        p = -3.5233877e-06 + p * w;
        p = -4.39150654e-06 + p * w;
        p = 0.00021858087 + p * w;
        p = -0.00125372503 + p * w;
        p = -0.00417768164 + p * w;
        p = 0.246640727 + p * w;
        p = 1.50140941 + p * w;
    } else {
        w = std::sqrt(w) - 3.0;
        p = -0.000200214257;
        p = 0.000100950558 + p * w;
        p = 0.00134934322 + p * w;
        p = -0.00367342844 + p * w;
        p = 0.00573950773 + p * w;
        p = -0.0076224613 + p * w;
        p = 0.00943887047 + p * w;
        p = 1.00167406 + p * w;
        p = 2.83297682 + p * w;
    }
    return p * x;
}

}  // namespace

double inverseErf(double x) {
    if (std::isnan(x) || x < -1.0 || x > 1.0) return std::numeric_limits<double>::quiet_NaN();
    if (x == 1.0) return std::numeric_limits<double>::infinity();
    if (x == -1.0) return -std::numeric_limits<double>::infinity();
    double y = initialInverseErf(x);
    for (int i = 0; i < 3; ++i) y -= (std::erf(y) - x) / (twoOverSqrtPi * std::exp(-y * y));
    return y;
}

double inverseErfc(double x) {
    if (std::isnan(x) || x < 0.0 || x > 2.0) return std::numeric_limits<double>::quiet_NaN();
    if (x == 0.0) return std::numeric_limits<double>::infinity();
    if (x == 2.0) return -std::numeric_limits<double>::infinity();
    if (x > 0.0625 && x < 1.9375) return inverseErf(1.0 - x);
    // In the tails, Newton steps on log(erfc(y)) = log(t) keep the precision
    // that 1 - x would lose; erfcinv(2 - t) = -erfcinv(t).
    bool upper = x > 1.0;
    double t = upper ? 2.0 - x : x;
    double y = std::sqrt(-std::log(t));
    for (int i = 0; i < 50; ++i) {
        double e = std::erfc(y);
        double step = (std::log(e) - std::log(t)) / (-twoOverSqrtPi * std::exp(-y * y) / e);
        if (!std::isfinite(step)) break;
        y -= step;
        if (std::fabs(step) <= 1e-15 * y) break;
    }
    return upper ? -y : y;
}

}  // namespace detail
}  // namespace cudahost
