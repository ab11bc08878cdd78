// Copies of CUDA arrays: packed copies, converting copies into existing
// arrays, padded and scaled copies, in-place scaling and reads into host
// memory. All device work goes to the active device's stream.
#pragma once

#include <Array.hpp>
#include <types.hpp>

#include <ql/dim4.hpp>

namespace cuda {

// A new dense, evaluated copy of in on the active device; not waited for.
template <typename T>
Array<T> copyArray(const Array<T> &in);

// Writes the values of in, converted to outType, into the elements of out
// (often a view). Both must have the same number of dimensions; where their
// extents differ, out's elements outside in receive zero. A complex input
// with a real output is refused.
template <typename inType, typename outType>
void copyArray(Array<outType> &out, const Array<inType> &in);

// Complex to real has no conversion: these pairs throw SupportError.
#define QL_DECLARE_REFUSED_COPY(IN, OUT)                              \
    template <>                                                       \
    void copyArray<TypeOf<IN>, TypeOf<OUT>>(Array<TypeOf<OUT>> & out, \
                                            const Array<TypeOf<IN>> &in);
QL_FOR_CODES(QL_DECLARE_REFUSED_COPY, c32, QL_CODES_REAL)
QL_FOR_CODES(QL_DECLARE_REFUSED_COPY, c64, QL_CODES_REAL)
#undef QL_DECLARE_REFUSED_COPY

// Reads every element of in into host memory, packed in column-major order,
// and waits for the read.
template <typename T>
void copyData(T *data, const Array<T> &in);

// A new array of dims: the part that in and dims share holds in's elements
// times factor, converted to outType; every other element holds
// default_value as given.
template <typename inType, typename outType>
Array<outType> padArray(const Array<inType> &in, const ql::dim4 &dims, outType default_value,
                        double factor = 1.0);

// Multiplies every element that in addresses by factor, in its own buffer.
template <typename T>
void scaleArrayInPlace(Array<T> &in, double factor);

// The value as element type T; complex types take it as the real part.
template <typename T>
inline T scalar(double value) {
    return static_cast<T>(value);
}

template <>
inline cfloat scalar<cfloat>(double value) {
    return make_float2(static_cast<float>(value), 0.0f);
}

template <>
inline cdouble scalar<cdouble>(double value) {
    return make_double2(value, 0.0);
}

// The copy into an existing array behind the converting copyArray.
template <typename inType, typename outType>
struct copyWrapper {
    void operator()(Array<outType> &out, const Array<inType> &in);
};

// Equal types add a device-to-device copy for dense arrays of equal size.
template <typename T>
struct copyWrapper<T, T> {
    void operator()(Array<T> &out, const Array<T> &in);
};

}  // namespace cuda
