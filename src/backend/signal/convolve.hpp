// Spatial convolution of both backends: the operations the entry points call
// (entries/signal/convolve.cpp, written once) and the seams beneath them,
// which each backend defines (cuda/kernel/signal/convolve*.cu,
// opencl/kernel/signal/convolve.cpp), for all twelve element types.
#pragma once

#include <contract.hpp>
#include <signal/convolve_plan.hpp>

#include <type_traits>

namespace QL_BACKEND {

// The type of the filter taps and of the sums for signal type T: f64, c32
// and c64 keep their own type, every other type sums in f32.
template <typename T>
using ConvolveAccumulator =
    std::conditional_t<std::is_same<T, double>::value || std::is_same<T, cfloat>::value ||
                           std::is_same<T, cdouble>::value,
                       T, float>;

// The convolution of signal with filter over dims 0 to baseDim - 1 (1 to 3),
// batched as kind says (NONE, SIGNAL, KERNEL or SAME), as a new packed array
// of convplan::outputDims. out(p) = sum over taps t of filter(t) x signal(p +
// c - t), zero outside the signal, c = 0 with expand and floor(f / 2)
// without, products and sums in accT (complex products as such), the sum
// converted to T (integers toward zero, limited to T's range). Throws
// SupportError 301 for a filter larger than the spatial kernels take.
template <typename T, typename accT>
Array<T> convolve(const Array<T> &signal, const Array<accT> &filter, ConvolveBatchKind kind,
                  int baseDim, bool expand);

// The separable convolution of every dims 0-1 slice of signal: colFilter
// along dim 0 into an intermediate of accT, then rowFilter along dim 1, the
// sum converted to T once, at the end, as convolve converts it. A filter's
// length is its element count (2 to 31, else SupportError 301).
template <typename T, typename accT>
Array<T> convolve2(const Array<T> &signal, const Array<accT> &colFilter,
                   const Array<accT> &rowFilter, bool expand);

namespace kernel {

// Fills out (packed, the extents of convplan::outputDims) with the
// convolution of signal and filter over baseDim dimensions, slice by filter
// slice as kind says. The filter is evaluated, packed and at offset 0, and
// its slices within the spatial limits (the caller checks them).
template <typename T, typename aT>
void convolve_nd(OutParam<T> out, InParam<T> signal, InParam<aT> filter, ConvolveBatchKind kind,
                 int baseDim, bool expand);

// One separable pass: every line of signal (Ti) along convDim (0 or 1)
// convolved with the filter's taps (packed, at offset 0; its element count
// 1 to 31) into out (To, packed, convplan::separablePassDims), the sums in
// aT converted to To as convolve converts them.
template <typename To, typename Ti, typename aT>
void convolve_separable(OutParam<To> out, InParam<Ti> signal, InParam<aT> filter, int convDim,
                        bool expand);

// The passes' instances, for each backend's definition: signal type to
// accumulator for every type, and accumulator (f32) back to the signal
// type for b8 and the integer types (for the others the two are one).
#define QL_SEPARABLE_FIRST_ARGS_(D) \
    ConvolveAccumulator<TypeOf<D>>, TypeOf<D>, ConvolveAccumulator<TypeOf<D>>
#define QL_SEPARABLE_SECOND_ARGS_(D) TypeOf<D>, float, float
#define QL_CONVOLVE_SEPARABLE_INSTANCES                                            \
    QL_INSTANCES_ARGS(convolve_separable, QL_SEPARABLE_FIRST_ARGS_, QL_TYPE_TABLE) \
    QL_INSTANCES_OF(convolve_separable, QL_SEPARABLE_SECOND_ARGS_, QL_CODES_B8_AND_INTEGERS)

// The instances of the operations and of both backends' n-dimensional
// launchers: every type with its accumulator.
#define QL_CONVOLVE_ARGS(D) TypeOf<D>, ConvolveAccumulator<TypeOf<D>>
#define QL_CONVOLVE_INSTANCES(F) QL_INSTANCES_ARGS(F, QL_CONVOLVE_ARGS, QL_TYPE_TABLE)

// The name of the backend in its SupportError texts.
const char *convolveBackendName();

}  // namespace kernel

}  // namespace QL_BACKEND
