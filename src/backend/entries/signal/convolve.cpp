// Spatial and separable convolution, written once for both backends. The
// kernels read each filter slice as consecutive taps, so a filter whose
// strides are not packed (a sub-matrix, a matrix row) or that starts inside
// its buffer is first copied dense; the signal is read through its strides
// in place.
#include <signal/convolve.hpp>
#include <tables/instances.hpp>

#include <copy.hpp>
#include <core/err_common.hpp>
#include <tables/type_table.hpp>

namespace QL_BACKEND {

namespace {

// filter itself when its taps lie packed from its buffer's first element,
// else a packed copy.
template <typename T>
Array<T> denseFilter(const Array<T> &filter) {
    filter.eval();
    if (filter.isLinear() && filter.getOffset() == 0) return filter;
    return copyArray<T>(filter);
}

}  // namespace

template <typename T, typename accT>
Array<T> convolve(const Array<T> &signal, const Array<accT> &filter, ConvolveBatchKind kind,
                  int baseDim, bool expand) {
    const ql::dim4 fdims = filter.dims();
    if (!convplan::spatialFilterFits(baseDim, fdims, sizeof(T)))
        QL_SUPPORT_ERROR(kernel::convolveBackendName());
    Array<T> out = emptyArray<T>(convplan::outputDims(baseDim, expand, kind, signal.dims(), fdims));
    const Array<accT> dense = denseFilter(filter);
    const InParam<accT> filterParam = dense;
    const InParam<T> signalParam = signal;
    const OutParam<T> outParam = out;
    kernel::convolve_nd<T, accT>(outParam, signalParam, filterParam, kind, baseDim, expand);
    return out;
}

template <typename T, typename accT>
Array<T> convolve2(const Array<T> &signal, const Array<accT> &colFilter,
                   const Array<accT> &rowFilter, bool expand) {
    const dim_t cLen = colFilter.elements(), rLen = rowFilter.elements();
    if (!convplan::separableLengthFits(cLen) || !convplan::separableLengthFits(rLen))
        QL_SUPPORT_ERROR(kernel::convolveBackendName());
    const ql::dim4 tdims = convplan::separablePassDims(signal.dims(), 0, cLen, expand);
    const ql::dim4 odims = convplan::separablePassDims(tdims, 1, rLen, expand);
    // The column pass keeps its sums in accT, so that an integer signal is
    // rounded or limited once, by the row pass.
    Array<accT> temp = emptyArray<accT>(tdims);
    Array<T> out = emptyArray<T>(odims);
    const Array<accT> col = denseFilter(colFilter);
    const Array<accT> row = denseFilter(rowFilter);
    {
        const InParam<accT> filterParam = col;
        const InParam<T> signalParam = signal;
        const OutParam<accT> tempParam = temp;
        kernel::convolve_separable<accT, T, accT>(tempParam, signalParam, filterParam, 0, expand);
    }
    {
        const InParam<accT> filterParam = row;
        const InParam<accT> tempParam = temp;
        const OutParam<T> outParam = out;
        kernel::convolve_separable<T, accT, accT>(outParam, tempParam, filterParam, 1, expand);
    }
    return out;
}

#define QL_CONVOLVE_ARGS_(D) TypeOf<D>, ConvolveAccumulator<TypeOf<D>>
#define QL_CONVOLVE2_ARGS2_(D) TypeOf<D>, ConvolveAccumulator<TypeOf<D>>
QL_INSTANCES_ARGS(convolve, QL_CONVOLVE_ARGS_, QL_TYPE_TABLE)
QL_INSTANCES_ARGS(convolve2, QL_CONVOLVE2_ARGS2_, QL_TYPE_TABLE)
#undef QL_CONVOLVE_ARGS_
#undef QL_CONVOLVE2_ARGS2_

}  // namespace QL_BACKEND
