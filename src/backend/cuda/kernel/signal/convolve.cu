// The spatial convolution driver of the CUDA backend: one- and
// three-dimensional launches here, two-dimensional ones through the
// fixed-size kernels of convolve2d_*.cu.
#include <signal/convolve.hpp>
#include <tables/instances.hpp>

#include <kernel/signal/convolve_kernels.hpp>
#include <tables/type_table.hpp>

namespace cuda {
namespace kernel {

namespace {

template <typename T, typename aT, bool expand>
void convolve_1d(Param<T> out, CParam<T> signal, CParam<aT> filter, ConvolveBatchKind kind) {
    const int fLen = int(filter.dims[0]);
    const int nBBS0 = int(divUp(out.dims[0], 256));
    const unsigned b1 = batchesOf(out, 1, kind), b2 = batchesOf(out, 2, kind),
                   b3 = batchesOf(out, 3, kind);
    const size_t sharedBytes = size_t(256 + 2 * (fLen - 1)) * sizeof(T);
    const LaunchGeometry geometry =
        blocksOver(dim3(256), dim_t(nBBS0) * b1, dim_t(b2) * b3, 1, sharedBytes);
    forEachSlice<aT>(filter, kind, 1, [&](const SliceSteps &st) {
        QL_CUDA_RUN((convolve1<T, aT, expand>), geometry, out, signal, fLen, nBBS0, int(b2),
                    st.o[0], st.o[1], st.o[2], st.s[0], st.s[1], st.s[2], geometry.grid);
    });
}

template <typename T, typename aT, bool expand>
void convolve_3d(Param<T> out, CParam<T> signal, CParam<aT> filter, ConvolveBatchKind kind) {
    const int f0 = int(filter.dims[0]), f1 = int(filter.dims[1]), f2 = int(filter.dims[2]);
    const int nBBS0 = int(divUp(out.dims[0], 8));
    const size_t sharedBytes =
        size_t((8 + 2 * (f0 - 1)) * (8 + 2 * (f1 - 1)) * (4 + 2 * (f2 - 1))) * sizeof(T);
    const LaunchGeometry geometry =
        blocksOver(dim3(8, 8, 4), dim_t(nBBS0) * batchesOf(out, 3, kind), divUp(out.dims[1], 8),
                   divUp(out.dims[2], 4), sharedBytes);
    forEachSlice<aT>(filter, kind, 3, [&](const SliceSteps &st) {
        QL_CUDA_RUN((convolve3<T, aT, expand>), geometry, out, signal, f0, f1, f2, nBBS0, st.o[2],
                    st.s[2], geometry.grid);
    });
}

template <typename T, typename aT, bool expand>
void convolveExpand(Param<T> out, CParam<T> signal, CParam<aT> filter, ConvolveBatchKind kind,
                    int baseDim) {
    if (baseDim == 1)
        convolve_1d<T, aT, expand>(out, signal, filter, kind);
    else
        convolve_3d<T, aT, expand>(out, signal, filter, kind);
}

}  // namespace

const char *convolveBackendName() { return "CUDA"; }

template <typename T, typename aT>
void convolve_nd(Param<T> out, CParam<T> signal, CParam<aT> filter, ConvolveBatchKind kind,
                 int baseDim, bool expand) {
    if (baseDim == 2) return convolve2dFixed<T, aT>(out, signal, filter, kind, expand);
    if (expand)
        convolveExpand<T, aT, true>(out, signal, filter, kind, baseDim);
    else
        convolveExpand<T, aT, false>(out, signal, filter, kind, baseDim);
}

QL_CONVOLVE_INSTANCES(convolve_nd)

}  // namespace kernel
}  // namespace cuda
