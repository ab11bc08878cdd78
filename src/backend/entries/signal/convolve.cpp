// Spatial and separable convolution, written once for both backends. The
// kernels read each filter slice as consecutive taps, so a filter whose
// strides are not packed (a sub-matrix, a matrix row) or that starts inside
// its buffer is first copied dense; the signal is read through its strides
// in place.
#include <signal/convolve.hpp>
#include <tables/instances.hpp>

#include <contract.hpp>
#include <core/err_common.hpp>
#include <tables/type_table.hpp>

#include <cmath>
#include <limits>
#include <type_traits>
#include <vector>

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

// The column and row whose outer product is the f0 x f1 filter g (column
// major), when g is one within a few roundings of its largest tap; else
// false. A filter with a NaN or an infinity is never taken.
template <typename A>
bool rankOneFactors(const std::vector<A> &g, dim_t f0, dim_t f1, std::vector<A> &col,
                    std::vector<A> &row) {
    size_t pivot = 0;
    for (size_t k = 1; k < g.size(); ++k)
        if (std::abs(g[k]) > std::abs(g[pivot])) pivot = k;
    const A top = g[pivot];
    if (!(std::abs(top) > A(0))) return false;
    const dim_t p = dim_t(pivot) % f0, q = dim_t(pivot) / f0;
    col.resize(size_t(f0));
    row.resize(size_t(f1));
    for (dim_t i = 0; i < f0; ++i) col[size_t(i)] = g[size_t(i + q * f0)];
    for (dim_t j = 0; j < f1; ++j) row[size_t(j)] = g[size_t(p + j * f0)] / top;
    const A tolerance = A(8) * std::numeric_limits<A>::epsilon() * std::abs(top);
    for (dim_t j = 0; j < f1; ++j)
        for (dim_t i = 0; i < f0; ++i)
            if (!(std::abs(g[size_t(i + j * f0)] - col[size_t(i)] * row[size_t(j)]) <= tolerance))
                return false;
    return true;
}

}  // namespace

template <typename T, typename accT>
Array<T> convolve(const Array<T> &signal, const Array<accT> &filter, ConvolveBatchKind kind,
                  int baseDim, bool expand) {
    const ql::dim4 fdims = filter.dims();
    if (!convplan::spatialFilterFits(baseDim, fdims, sizeof(T)))
        QL_SUPPORT_ERROR(kernel::convolveBackendName());
    // One floating filter of rank one over a plane is two passes of its
    // factors: f0 + f1 taps a pixel instead of f0 f1. Integer signals keep
    // the one pass, whose single rounding makes them exact; sizes that some
    // library's one pass refuses stay refused.
    if constexpr (std::is_floating_point<T>::value) {
        const bool single = kind == CONVOLVE_BATCH_NONE || kind == CONVOLVE_BATCH_SIGNAL;
        if (baseDim == 2 && single && fdims[0] > 1 && fdims[1] > 1 &&
            convplan::fixedSize2d(fdims[0], fdims[1])) {
            std::vector<accT> taps(static_cast<size_t>(fdims.elements())), col, row;
            copyData(taps.data(), filter);
            if (rankOneFactors(taps, fdims[0], fdims[1], col, row))
                return convolve2<T, accT>(
                    signal, arrayFromHostData<accT>(ql::dim4(fdims[0], 1, 1, 1), col.data()),
                    arrayFromHostData<accT>(ql::dim4(fdims[1], 1, 1, 1), row.data()), expand);
        }
    }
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

QL_CONVOLVE_INSTANCES(convolve)
QL_CONVOLVE_INSTANCES(convolve2)

}  // namespace QL_BACKEND
