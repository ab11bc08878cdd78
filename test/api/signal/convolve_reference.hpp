// The host reference of the convolution tests: a direct convolution over
// the base dimensions with batches paired (or broadcast) as both roads pair
// them, the conversions of finished sums, the signal and tap values, and the
// comparison with each type's tolerance.
#pragma once

#include "../api_test_util.hpp"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

namespace convref {

using namespace apitest;
using cd = std::complex<double>;
using Dims = std::vector<dim_t>;

inline bool onCuda() {
    ql_backend backend = QL_BACKEND_DEFAULT;
    EXPECT_EQ(QL_SUCCESS, ql_get_active_backend(&backend));
    return backend == QL_BACKEND_CUDA;
}

template <typename T>
constexpr bool isComplex() {
    return std::is_same<T, CFloat>::value || std::is_same<T, CDouble>::value;
}

template <typename T>
constexpr bool isFloating() {
    return isComplex<T>() || std::is_floating_point<T>::value;
}

template <typename T>
cd toCd(const T &v) {
    if constexpr (std::is_same<T, CFloat>::value || std::is_same<T, CDouble>::value)
        return cd(v.re, v.im);
    else if constexpr (std::is_same<T, Bool8>::value)
        return cd(double(static_cast<signed char>(v.v)), 0);
    else
        return cd(double(v), 0);
}

// The stored value of a finished sum: floating types as they are, integers
// (with snapped) taken as the integer they lie within 1/64 + |v| / 2^17, at
// most 1/4, of (in f32), then truncated toward zero and limited to their
// range.
template <typename T>
T fromSum(cd v, bool snapped) {
    if constexpr (std::is_same<T, CFloat>::value) {
        return CFloat{float(v.real()), float(v.imag())};
    } else if constexpr (std::is_same<T, CDouble>::value) {
        return CDouble{v.real(), v.imag()};
    } else if constexpr (std::is_floating_point<T>::value) {
        return T(v.real());
    } else {
        using S = std::conditional_t<std::is_same<T, Bool8>::value, signed char, T>;
        const float f = float(v.real());
        const float slack =
            snapped ? std::min(0.015625f + std::fabs(f) * 7.62939453125e-06f, 0.25f) : 0.0f;
        const double x = std::trunc(double(f < 0 ? f - slack : f + slack));
        const double lo = double(std::numeric_limits<S>::lowest());
        const double hi = double(std::numeric_limits<S>::max());
        S s;
        if (x <= lo)
            s = std::numeric_limits<S>::lowest();
        else if (x >= hi)
            s = std::numeric_limits<S>::max();
        else
            s = S(x);
        if constexpr (std::is_same<T, Bool8>::value)
            return Bool8{static_cast<unsigned char>(s)};
        else
            return s;
    }
}

template <typename T>
T fromInt(int v, int im = 0) {
    if constexpr (std::is_same<T, CFloat>::value)
        return CFloat{float(v), float(im)};
    else if constexpr (std::is_same<T, CDouble>::value)
        return CDouble{double(v), double(im)};
    else if constexpr (std::is_same<T, Bool8>::value)
        return Bool8{static_cast<unsigned char>(static_cast<signed char>(v))};
    else
        return T(v);
}

// Small signal values, exactly summed by every type.
template <typename T>
std::vector<T> signalValues(size_t n, int seed) {
    std::vector<T> out(n);
    for (size_t i = 0; i < n; i++) {
        const int v = int((i * 7 + size_t(seed) * 5) % 11);
        out[i] = fromInt<T>(std::is_unsigned<T>::value || std::is_same<T, Bool8>::value ? v : v - 4,
                            int(i % 3) - 1);
    }
    return out;
}

// Taps of the filter: small integers (some negative) for integer signals,
// fractions for floating ones.
template <typename T>
std::vector<T> tapValues(size_t n, int seed) {
    std::vector<T> out(n);
    for (size_t i = 0; i < n; i++) {
        const int v = int((i * 3 + size_t(seed)) % 5) - 2;
        if constexpr (std::is_same<T, CFloat>::value)
            out[i] = CFloat{0.5f * float(v), 0.25f * float(int(i % 4) - 1)};
        else if constexpr (std::is_same<T, CDouble>::value)
            out[i] = CDouble{0.5 * v, 0.25 * (int(i % 4) - 1)};
        else if constexpr (std::is_floating_point<T>::value)
            out[i] = T(0.5 * v + 0.125);
        else
            out[i] = fromInt<T>(v);
    }
    return out;
}

inline dim_t at(const Dims &d, int i) { return i < int(d.size()) ? d[size_t(i)] : 1; }

// The direct convolution over base dims, batched: output batch b reads
// signal batch b (0 along extents of 1) and filter batch b likewise. With
// rounded, integer and b8 sums are rounded to the nearest integer (halves
// away from zero) before they are stored; without snapped (the separable
// passes) they are truncated as they are.
template <typename T, typename F>
std::vector<T> reference(const std::vector<T> &s, const Dims &sd, const std::vector<F> &f,
                         const Dims &fd, int base, bool expand, Dims &od, bool rounded = false,
                         bool snapped = true) {
    dim_t S[4], Fd[4], O[4];
    for (int i = 0; i < 4; i++) {
        S[i] = at(sd, i);
        Fd[i] = at(fd, i);
        O[i] = i < base ? (expand ? S[i] + Fd[i] - 1 : S[i]) : std::max(S[i], Fd[i]);
    }
    od.assign(O, O + 4);
    std::vector<T> out(size_t(O[0] * O[1] * O[2] * O[3]));
    dim_t p[4], t[4];
    for (p[3] = 0; p[3] < O[3]; p[3]++)
        for (p[2] = 0; p[2] < O[2]; p[2]++)
            for (p[1] = 0; p[1] < O[1]; p[1]++)
                for (p[0] = 0; p[0] < O[0]; p[0]++) {
                    cd sum = 0;
                    for (t[3] = 0; t[3] < (base > 3 ? Fd[3] : 1); t[3]++)
                        for (t[2] = 0; t[2] < (base > 2 ? Fd[2] : 1); t[2]++)
                            for (t[1] = 0; t[1] < (base > 1 ? Fd[1] : 1); t[1]++)
                                for (t[0] = 0; t[0] < Fd[0]; t[0]++) {
                                    dim_t si = 0, fi = 0, sstride = 1, fstride = 1;
                                    bool inside = true;
                                    for (int d = 0; d < 4; d++) {
                                        dim_t sp, fp;
                                        if (d < base) {
                                            sp = p[d] + (expand ? 0 : Fd[d] / 2) - t[d];
                                            fp = t[d];
                                        } else {
                                            sp = S[d] == 1 ? 0 : p[d];
                                            fp = Fd[d] == 1 ? 0 : p[d];
                                        }
                                        if (sp < 0 || sp >= S[d]) inside = false;
                                        si += sp * sstride;
                                        fi += fp * fstride;
                                        sstride *= S[d];
                                        fstride *= Fd[d];
                                    }
                                    if (inside) sum += toCd(f[size_t(fi)]) * toCd(s[size_t(si)]);
                                }
                    if (rounded && !isFloating<T>()) sum = cd(std::round(sum.real()), 0);
                    out[size_t(p[0] + O[0] * (p[1] + O[1] * (p[2] + O[2] * p[3])))] =
                        fromSum<T>(sum, snapped);
                }
    return out;
}

template <typename T>
void expectNear(const std::vector<T> &expected, const std::vector<T> &got,
                const std::string &what) {
    ASSERT_EQ(expected.size(), got.size()) << what;
    const double tol =
        std::is_same<T, float>::value || std::is_same<T, CFloat>::value ? 1e-4 : 1e-10;
    for (size_t i = 0; i < got.size(); i++) {
        if constexpr (isFloating<T>()) {
            const cd e = toCd(expected[i]), g = toCd(got[i]);
            ASSERT_LE(std::abs(e - g), tol * (1 + std::abs(e)))
                << what << ": element " << i << " expected " << expected[i] << " got " << got[i];
        } else {
            ASSERT_EQ(expected[i], got[i]) << what << ": element " << i;
        }
    }
}

}  // namespace convref
