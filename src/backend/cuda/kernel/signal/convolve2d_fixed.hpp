// The two-dimensional convolution of one element type over the 37 filter
// sizes with kernels of their own: both extents 1 to 5, and the squares
// 6 x 6 to 17 x 17. Included by one source unit per pair of element types,
// so that the kernels compile in parallel.
#pragma once

#include <kernel/signal/convolve_kernels.hpp>

namespace cuda {
namespace kernel {

namespace {

// Turns the run-time f1 into a template argument, with f0 already fixed by the caller, because
// convolve2 sizes its tile and tap loops from compile-time extents. Five values of f0 times five
// of f1 give 25 of the 37 sizes.
template <typename T, typename aT, bool expand, int f0>
void launch2dRow(Param<T> out, CParam<T> signal, CParam<aT> filter, ConvolveBatchKind kind,
                 int f1) {
    switch (f1) {
        case 1:
            return launch2d<T, aT, expand, f0, 1>(out, signal, filter, kind);
        case 2:
            return launch2d<T, aT, expand, f0, 2>(out, signal, filter, kind);
        case 3:
            return launch2d<T, aT, expand, f0, 3>(out, signal, filter, kind);
        case 4:
            return launch2d<T, aT, expand, f0, 4>(out, signal, filter, kind);
        case 5:
            return launch2d<T, aT, expand, f0, 5>(out, signal, filter, kind);
        default:
            QL_SUPPORT_ERROR("CUDA");
    }
}

template <typename T, typename aT, bool expand>
void launch2dSize(Param<T> out, CParam<T> signal, CParam<aT> filter, ConvolveBatchKind kind) {
    const dim_t f0 = filter.dims[0], f1 = filter.dims[1];
    // This test has to come before the switch: the square cases look at f0 alone, so a 6 x 3
    // filter would otherwise run the 6 x 6 kernel, which reads 36 taps where the slice has 18.
    if (!convplan::fixedSize2d(f0, f1)) QL_SUPPORT_ERROR("CUDA");
    switch (f0) {
// Up to 5 the two extents vary independently, so f1 needs a second switch; from 6 on, f0 settles
// both.
#define QL_CONV2_ROW(F) \
    case F:             \
        return launch2dRow<T, aT, expand, F>(out, signal, filter, kind, int(f1));
        QL_CONV2_ROW(1)
        QL_CONV2_ROW(2)
        QL_CONV2_ROW(3)
        QL_CONV2_ROW(4)
        QL_CONV2_ROW(5)
#undef QL_CONV2_ROW
#define QL_CONV2_SQUARE(F) \
    case F:                \
        return launch2d<T, aT, expand, F, F>(out, signal, filter, kind);
        QL_CONV2_SQUARE(6)
        QL_CONV2_SQUARE(7)
        QL_CONV2_SQUARE(8)
        QL_CONV2_SQUARE(9)
        QL_CONV2_SQUARE(10)
        QL_CONV2_SQUARE(11)
        QL_CONV2_SQUARE(12)
        QL_CONV2_SQUARE(13)
        QL_CONV2_SQUARE(14)
        QL_CONV2_SQUARE(15)
        QL_CONV2_SQUARE(16)
        QL_CONV2_SQUARE(17)
#undef QL_CONV2_SQUARE
        default:
            QL_SUPPORT_ERROR("CUDA");
    }
}

}  // namespace

template <typename T, typename aT>
void convolve2dFixed(Param<T> out, CParam<T> signal, CParam<aT> filter, ConvolveBatchKind kind,
                     bool expand) {
    // expand becomes a template argument too, fixing the tap offset in the kernel: for f0 = 5 it
    // is 0 when expanding and 2 otherwise.
    if (expand)
        launch2dSize<T, aT, true>(out, signal, filter, kind);
    else
        launch2dSize<T, aT, false>(out, signal, filter, kind);
}

}  // namespace kernel
}  // namespace cuda

// Expand at global scope, once per type pair in the program. Each use compiles 74 kernels, 37
// sizes for both values of expand.
#define QL_INSTANTIATE_CONVOLVE2D(T, aT)                                                \
    template void cuda::kernel::convolve2dFixed<T, aT>(cuda::Param<T>, cuda::CParam<T>, \
                                                       cuda::CParam<aT>, ConvolveBatchKind, bool);
