// The option table and the Black-Scholes pricing of the pricer example, kept
// in a header of their own so that the tests price the very same code.
#pragma once

#include <quelor.h>

#include <cmath>
#include <vector>

namespace pricer {

// One table per model input; row i of the five is one option.
struct OptionTable {
    std::vector<float> S;  // stock price
    std::vector<float> X;  // strike price
    std::vector<float> R;  // risk-free rate
    std::vector<float> V;  // volatility
    std::vector<float> T;  // time to maturity in years

    void add(double s, double x, double r, double v, double t) {
        S.push_back(static_cast<float>(s));
        X.push_back(static_cast<float>(x));
        R.push_back(static_cast<float>(r));
        V.push_back(static_cast<float>(v));
        T.push_back(static_cast<float>(t));
    }
    void repeat(size_t first, size_t count) {
        for (size_t i = first; i < first + count; ++i) add(S[i], X[i], R[i], V[i], T[i]);
    }
    size_t rows() const { return S.size(); }
};

// The three strikes around a stock price of 100 or of 50.
inline const double *strikes(double s) {
    static const double at100[3] = {90, 100, 110};
    static const double at50[3] = {41.25, 50, 60.75};
    return s == 100 ? at100 : at50;
}

// The 4000 options: a block of 1000 rows repeated four times.
inline OptionTable optionTable() {
    OptionTable t;
    t.add(5, 5, 0.1, 0.2, 0.5);
    t.add(10, 12, 0.1, 0.2, 0.5);
    t.add(100, 100, 0.05, 0.15, 1.0);
    t.add(100, 100, 0.05, 0.15, 1.0);
    t.add(60, 65, 0.08, 0.3, 0.25);

    // Twenty groups of 27 rows, two groups per (S, R).
    const double pairs[10][2] = {{100, 0.1},    {50, 0.1},   {100, 0.0275}, {50, 0.0275},
                                 {100, 0.05},   {50, 0.05},  {100, 0.0725}, {50, 0.0725},
                                 {100, 0.0825}, {50, 0.0825}};
    const double vols[3] = {0.1, 0.25, 0.5};
    const double times[3] = {0.1, 0.5, 1.0};
    for (const auto &p : pairs)
        for (int group = 0; group < 2; ++group)
            for (double v : vols)
                for (int k = 0; k < 3; ++k)
                    for (double tm : times) t.add(p[0], strikes(p[0])[k], p[1], v, tm);

    // Twelve groups of 18 rows at R = 0.0275.
    const double times6[6] = {0.05, 0.15, 0.25, 0.35, 0.4, 0.75};
    for (int group = 0; group < 12; ++group) {
        const double s = group < 6 ? 100 : 50;
        for (int k = 0; k < 3; ++k)
            for (double tm : times6) t.add(s, strikes(s)[k], 0.0275, vols[group % 3], tm);
    }

    // Six repeats of 18 rows for each stock price, over six (V, T) pairs.
    const double volTimes[6][2] = {{0.05, 0.05}, {0.15, 0.15}, {0.25, 0.25},
                                   {0.35, 0.35}, {0.45, 0.4},  {0.65, 0.75}};
    for (double s : {100.0, 50.0})
        for (int rep = 0; rep < 6; ++rep)
            for (int k = 0; k < 3; ++k)
                for (const auto &vt : volTimes) t.add(s, strikes(s)[k], 0.0275, vt[0], vt[1]);

    t.repeat(973, 3);
    t.repeat(21, 20);
    for (int block = 1; block < 4; ++block) t.repeat(0, 1000);
    return t;
}

// The standard normal cumulative distribution of every element. The erf
// argument is kept non-negative by choosing the branch per element.
inline ql::array normal_cdf(const ql::array &x) {
    static const float k = std::sqrt(2.0f);
    const ql::array m = (x > 0);
    const ql::array lower = 0.5f - ql::erf((-x) / k) / 2;
    const ql::array upper = 0.5f + ql::erf(x / k) / 2;
    return m * upper + (1 - m) * lower;
}

// Call prices C and put prices P of the options S, X, R, V, T (equal extents).
inline void price_options(ql::array &C, ql::array &P, const ql::array &S, const ql::array &X,
                          const ql::array &R, const ql::array &V, const ql::array &T) {
    ql::array d1 = ql::log(S / X);
    d1 = d1 + (R + (V * V) * 0.5) * T;
    d1 = d1 / (V * ql::sqrt(T));
    const ql::array d2 = d1 - V * ql::sqrt(T);
    const ql::array Nd1 = normal_cdf(d1);
    const ql::array Nd2 = normal_cdf(d2);
    C = S * Nd1 - (X * ql::exp((-R) * T)) * Nd2;
    P = X * ql::exp((-R) * T) * (1 - Nd2) - S * (1 - Nd1);
}

}  // namespace pricer
