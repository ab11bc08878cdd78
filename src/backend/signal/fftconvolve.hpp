// Convolution through the frequency domain, both backends: the packed road
// of real arrays and the generic road of complex and broadcast ones, which
// the entry points call (entries/signal/fftconvolve.cpp, written once), and
// the three kernel seams beneath the packed road, which each backend defines
// (cuda/kernel/signal/fftconvolve.cu, opencl/kernel/signal/fftconvolve.cpp),
// for the ten real element types.
#pragma once

#include <contract.hpp>
#include <signal/convolve_plan.hpp>

#include <type_traits>

// The element types of the packed road: every type but the complex ones.
#define QL_FFTCONVOLVE_TYPES(X) X(f32) X(f64) X(b8) X(s32) X(u32) X(u8) X(s64) X(u64) X(s16) X(u16)

namespace QL_BACKEND {

// The real type the packed road of signal type T computes in: double for
// f64, float for every other type (64-bit integers included).
template <typename T>
using FftConvolveReal = std::conditional_t<std::is_same<T, double>::value, double, float>;

// The complex type of its work buffers.
template <typename T>
using FftConvolveComplex = std::conditional_t<std::is_same<T, double>::value, cdouble, cfloat>;

// The complex type of the generic road for signal type T: T itself for a
// complex T, the packed road's work type for the others.
template <typename T>
using FftConvolveGenericComplex =
    std::conditional_t<std::is_same<T, cfloat>::value || std::is_same<T, cdouble>::value, T,
                       FftConvolveComplex<T>>;

// The generic road, for complex signals and for batches that broadcast: both
// operands (already in the road's complex type) zero-padded to a power of two
// of the full convolution along each convolved dimension, transformed, their
// spectra multiplied (an operand of extent 1 along a batch dimension repeated
// against the other's slices), transformed back with the 1/N factor, and the
// window of the result viewed in place. A real signal type's result is the
// real part, converted to T; integer and b8 results are stored as the packed
// road stores them, so that both roads give one rule.
template <typename T>
Array<T> fftconvolveGeneric(const Array<FftConvolveGenericComplex<T>> &signal,
                            const Array<FftConvolveGenericComplex<T>> &filter, bool expand,
                            int baseDim);

// The convolution of signal with filter over dims 0 to baseDim - 1 (1 to
// 3), batched as kind says (NONE, SIGNAL, KERNEL or SAME), as a new packed
// array of convplan::outputDims: two signal samples are packed into each
// complex value, both operands are transformed, multiplied and transformed
// back, and the halves are added, scaled and, for integer and b8 signals,
// stored as storeIntegersHelper stores them. The filter is given in the real
// type of the computation, so its fractional taps keep their values for
// every signal type.
template <typename T>
Array<T> fftconvolve(const Array<T> &signal, const Array<FftConvolveReal<T>> &filter, bool expand,
                     ConvolveBatchKind kind, int baseDim);

// The results of the frequency road as integer or b8 T, in a new packed array
// of in's extents: stored as the packed road stores them (see
// storeIntegersHelper). For the generic road, whose real results come from
// the library's transforms.
template <typename T>
Array<T> frequencyIntegers(const Array<FftConvolveReal<T>> &in);

namespace kernel {

// Writes every element of sigPacked and filterPacked (dense, the extents of
// convplan::packedDims): complex element (c0, c1, c2, c3) of sigPacked holds
// the signal samples (c0, ...) and (c0 + half, ...) of the same row, half =
// convplan::packedHalf(signal dims[0]), zero where a sample lies outside the
// signal; filterPacked holds (filter tap, 0), zero outside the filter. Both
// operands are read through their own strides along every dimension.
template <typename T, typename C>
void packDataHelper(OutParam<C> sigPacked, OutParam<C> filterPacked, InParam<T> signal,
                    InParam<FftConvolveReal<T>> filter);

// Replaces each element of the batched operand's buffer by its product with
// the matching element of the other: sigPacked for NONE, SIGNAL and SAME,
// filterPacked for KERNEL, the unbatched buffer repeated over the other's
// batches.
template <typename C>
void complexMultiplyHelper(OutParam<C> sigPacked, OutParam<C> filterPacked, ConvolveBatchKind kind);

// What the reordering needs of the operands' extents: the signal's length
// along dim 0, the filter's extents and the window's start along each
// convolved dimension.
struct ReorderShape {
    dim_t signal0;
    dim_t filter0;
    dim_t start[3];
};

// Fills out (dense) from the inverse transform of the product (packed):
// full-convolution sample n of a row is the real part at n plus the
// imaginary part at n - half, each taken only where its half convolution
// reaches and inside the packed row; divided by the transform's points and,
// for integer and b8 T, stored as storeIntegersHelper stores them.
template <typename T, typename C>
void reorderOutputHelper(OutParam<T> out, InParam<C> packed, const ReorderShape &shape,
                         int baseDim);

// Fills out (dense, in's extents) with the results of the frequency road in
// (read through its strides) as integer or b8 T: truncated toward zero, as
// the spatial road stores its sums, after a result within 1/64 + |v| / 2^17
// of an integer (the transform's round-off) is taken as that integer;
// limited to T's range (b8 to that of a signed byte); NaN gives 0.
template <typename T>
void storeIntegersHelper(OutParam<T> out, InParam<FftConvolveReal<T>> in);

// The helpers' instances, for each backend's definition: every code of
// QL_FFTCONVOLVE_TYPES with its complex type, and b8 and the integer types
// for the results stored as integers (frequencyIntegers too).
#define QL_FFTCONVOLVE_HELPER_ARGS(D) TypeOf<D>, FftConvolveComplex<TypeOf<D>>
#define QL_FFTCONVOLVE_HELPER_INSTANCES(F) \
    QL_INSTANCES_ARGS(F, QL_FFTCONVOLVE_HELPER_ARGS, QL_FFTCONVOLVE_TYPES)
#define QL_FFTCONVOLVE_INTEGER_INSTANCES(F) \
    QL_INSTANCES_OF(F, QL_INSTANCE_TYPE_OF_, QL_CODES_B8_AND_INTEGERS)

}  // namespace kernel

}  // namespace QL_BACKEND
