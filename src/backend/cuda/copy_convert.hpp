// The converting copies of CUDA arrays, one instance per supported pair of
// element types. Included by the translation units that instantiate the
// pairs, a few input types each.
#pragma once

#include <copy.hpp>
#include <tables/instances.hpp>

#include <kernel/memcopy.hpp>

#include <core/err_common.hpp>
#include <write_sources.hpp>

namespace cuda {

// A source whose elements the destination's overlap is read through a packed
// copy of its own, so that no element is overwritten before it is read.
template <typename inType, typename outType>
Array<inType> detachFrom(const Array<outType> &out, const Array<inType> &in) {
    return readBeforeWriting(out, in, ReadsAt::otherPositions);
}

// Every element of out: in's element converted where both have it, zero
// elsewhere.
template <typename inType, typename outType>
void copyThroughKernel(Array<outType> &out, const Array<inType> &in) {
    const CParam<inType> src = in;
    const Param<outType> dst = out;
    kernel::copy<inType, outType>(dst, src, static_cast<int>(in.ndims()), scalar<outType>(0.0),
                                  1.0);
}

template <typename inType, typename outType>
void copyWrapper<inType, outType>::operator()(Array<outType> &out, const Array<inType> &in) {
    in.eval();
    copyThroughKernel(out, detachFrom(out, in));
}

template <typename inType, typename outType>
void copyArray(Array<outType> &out, const Array<inType> &in) {
    QL_ARG_ASSERT(1, (in.ndims() == out.dims().ndims()));
    copyWrapper<inType, outType>()(out, in);
}

template <typename inType, typename outType>
Array<outType> padArray(const Array<inType> &in, const ql::dim4 &dims, outType default_value,
                        double factor) {
    QL_ARG_ASSERT(1, (in.ndims() == dims.ndims()));
    Array<outType> out = emptyArray<outType>(dims);
    const CParam<inType> src = in;
    const Param<outType> dst = out;
    kernel::copy<inType, outType>(dst, src, static_cast<int>(in.ndims()), default_value, factor);
    return out;
}

}  // namespace cuda

// The converting instances from input type code IN (the same-type wrappers
// are instantiated with the same-type copies): a real input converts to each
// of the twelve types, a complex one only to the two complex types.
#define QL_INSTANTIATE_CONVERSIONS_FROM_REAL(IN)               \
    QL_INSTANCES_AFTER(copyArray, IN, QL_CODES(QL_TYPE_TABLE)) \
    QL_INSTANCES_AFTER(padArray, IN, QL_CODES(QL_TYPE_TABLE))
#define QL_INSTANTIATE_CONVERSIONS_FROM_COMPLEX(IN)     \
    QL_INSTANCES_AFTER(copyArray, IN, QL_CODES_COMPLEX) \
    QL_INSTANCES_AFTER(padArray, IN, QL_CODES_COMPLEX)
