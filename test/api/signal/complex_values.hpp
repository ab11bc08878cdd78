// Values of the test element types as std::complex<double> and back, for the
// host references of the interpolation and filter tests.
#pragma once

#include "../api_test_util.hpp"

#include <complex>
#include <type_traits>

namespace apitest {

template <typename T>
std::complex<double> toCd(const T &v) {
    if constexpr (std::is_same<T, CFloat>::value || std::is_same<T, CDouble>::value)
        return std::complex<double>(v.re, v.im);
    else
        return std::complex<double>(double(v), 0);
}

template <typename T>
T fromCd(std::complex<double> v) {
    if constexpr (std::is_same<T, CFloat>::value)
        return CFloat{float(v.real()), float(v.imag())};
    else if constexpr (std::is_same<T, CDouble>::value)
        return CDouble{v.real(), v.imag()};
    else
        return T(v.real());
}

}  // namespace apitest
