// Copies of CUDA arrays: packed copies, converting copies into existing
// arrays, padded and scaled copies, in-place scaling and reads into host
// memory, declared once for both backends in the backend contract
// (contract.hpp); here what only this backend adds. All device work goes to
// the active device's stream.
#pragma once

#include <Array.hpp>
#include <types.hpp>

#include <ql/dim4.hpp>

namespace cuda {

// Complex to real has no conversion: these pairs throw SupportError.
#define QL_DECLARE_REFUSED_COPY(IN, OUT)                              \
    template <>                                                       \
    void copyArray<TypeOf<IN>, TypeOf<OUT>>(Array<TypeOf<OUT>> & out, \
                                            const Array<TypeOf<IN>> &in);
QL_FOR_CODES(QL_DECLARE_REFUSED_COPY, c32, QL_CODES_REAL)
QL_FOR_CODES(QL_DECLARE_REFUSED_COPY, c64, QL_CODES_REAL)
#undef QL_DECLARE_REFUSED_COPY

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
