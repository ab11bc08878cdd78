// The conversions between the real element types, written once for every
// device function of the CUDA backend that converts: the function library of
// the fused kernels' conversion nodes (jit/lib/cast.cu, through prelude.cuh)
// and the converting copy kernel (kernel/convert.hpp), so a value written
// into an array of another type holds what a conversion of it gives. Plain
// C++ without headers, as the function libraries are compiled by nvcc and by
// clang as host code. The includer defines QL_CONVERT_OP, the qualifiers of
// an inline device function.
//
// The rules: to b8 (char), 1 for any non-zero value, a NaN included; from a
// floating type to an integer type, truncation toward zero clamped to the
// integer's range with NaN giving 0, the 8- and 16-bit types through 32 bits
// keeping the low bits; from an integer type the C conversion (low bits,
// extended by the source's signedness, or rounding to nearest for floating
// targets). The clamp keeps every cast in range, so the host stand-in, whose
// plain casts have host behaviour, computes what a GPU does.
#pragma once

namespace ql_convert {

template <typename I, typename F>
QL_CONVERT_OP I truncSat(F v, I lo, I hi) {
    if (v != v) return 0;
    if (v <= (F)lo) return lo;
    if (v >= (F)hi) return hi;
    return (I)v;
}
template <typename F>
QL_CONVERT_OP int toInt(F v) {
    return truncSat<int>(v, (int)(-2147483647 - 1), 2147483647);
}
template <typename F>
QL_CONVERT_OP unsigned toUint(F v) {
    return truncSat<unsigned>(v, 0u, 4294967295u);
}
template <typename F>
QL_CONVERT_OP long long toIntl(F v) {
    return truncSat<long long>(v, (long long)(-9223372036854775807LL - 1), 9223372036854775807LL);
}
template <typename F>
QL_CONVERT_OP unsigned long long toUintl(F v) {
    return truncSat<unsigned long long>(v, 0ull, 18446744073709551615ull);
}

// A floating value as type T by the truncation rule (for char too: this is
// the rule of arithmetic results, not of the conversion to b8).
template <typename T>
struct FromFloat {
    template <typename F>
    QL_CONVERT_OP T get(F v) {
        return (T)toInt(v);
    }
};
template <>
struct FromFloat<unsigned char> {
    template <typename F>
    QL_CONVERT_OP unsigned char get(F v) {
        return (unsigned char)toUint(v);
    }
};
template <>
struct FromFloat<unsigned short> {
    template <typename F>
    QL_CONVERT_OP unsigned short get(F v) {
        return (unsigned short)toUint(v);
    }
};
template <>
struct FromFloat<unsigned int> {
    template <typename F>
    QL_CONVERT_OP unsigned int get(F v) {
        return toUint(v);
    }
};
template <>
struct FromFloat<long long> {
    template <typename F>
    QL_CONVERT_OP long long get(F v) {
        return toIntl(v);
    }
};
template <>
struct FromFloat<unsigned long long> {
    template <typename F>
    QL_CONVERT_OP unsigned long long get(F v) {
        return toUintl(v);
    }
};
template <>
struct FromFloat<float> {
    template <typename F>
    QL_CONVERT_OP float get(F v) {
        return (float)v;
    }
};
template <>
struct FromFloat<double> {
    template <typename F>
    QL_CONVERT_OP double get(F v) {
        return (double)v;
    }
};

template <typename T, typename F>
QL_CONVERT_OP T fromFloat(F v) {
    return FromFloat<T>::get(v);
}

// The conversion of a real value of type From into the real type To.
template <typename To, typename From>
struct CastReal {
    QL_CONVERT_OP To get(From v) { return (To)v; }
};
template <typename To>
struct CastReal<To, float> {
    QL_CONVERT_OP To get(float v) { return fromFloat<To>(v); }
};
template <typename To>
struct CastReal<To, double> {
    QL_CONVERT_OP To get(double v) { return fromFloat<To>(v); }
};
template <typename From>
struct CastReal<char, From> {
    QL_CONVERT_OP char get(From v) { return v != 0; }
};
template <>
struct CastReal<char, float> {
    QL_CONVERT_OP char get(float v) { return v != 0; }
};
template <>
struct CastReal<char, double> {
    QL_CONVERT_OP char get(double v) { return v != 0; }
};

template <typename To, typename From>
QL_CONVERT_OP To castReal(From v) {
    return CastReal<To, From>::get(v);
}

}  // namespace ql_convert
