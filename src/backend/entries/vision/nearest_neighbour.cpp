// Nearest-neighbour matching, written once for both backends.
#include <vision/nearest_neighbour.hpp>
#include <tables/instances.hpp>

#include <contract.hpp>
#include <core/err_common.hpp>
#include <array/transpose.hpp>
#include <tables/type_table.hpp>

namespace QL_BACKEND {

namespace {

// The set with one vector per row, dense: the kernels read element k of
// vector f at k * n + f. Vectors along dimension 0 are transposed (which
// makes them dense); a strided view of rows is copied.
template <typename T>
Array<T> rowLayout(const Array<T> &in, const unsigned dist_dim) {
    if (dist_dim == 0) return transpose<T>(in, false);
    if (!in.isLinear()) return copyArray<T>(in);
    return in;
}

}  // namespace

template <typename T, typename To>
void nearest_neighbour(Array<unsigned> &idx, Array<To> &dist, const Array<T> &query,
                       const Array<T> &train, const unsigned dist_dim, const unsigned n_dist,
                       const ql_match_type dist_type) {
    if (dist_type != QL_SAD && dist_type != QL_SSD && dist_type != QL_SHD)
        QL_ERROR("Unsupported dist_type", QL_ERR_NOT_CONFIGURED);
    const ql::dim4 qDims = query.dims();
    const dim_t nquery = dist_dim == 0 ? qDims[1] : qDims[0];
    const dim_t featLen = qDims[dist_dim];
    if (featLen > dim_t(kMaxFeatureLength)) QL_SUPPORT_ERROR(kernel::matcherBackendName());
    const ql::dim4 outDims(n_dist, nquery, 1, 1);
    Array<unsigned> outIdx = emptyArray<unsigned>(outDims);
    Array<To> outDist = emptyArray<To>(outDims);
    if (nquery > 0) {
        const Array<T> q = rowLayout(query, dist_dim);
        const Array<T> t = rowLayout(train, dist_dim);
        Array<MatchSum<T>> sums = emptyArray<MatchSum<T>>(outDims);
        const InParam<T> qp = q;
        const InParam<T> tp = t;
        const OutParam<unsigned> ip = outIdx;
        const OutParam<To> dp = outDist;
        const OutParam<MatchSum<T>> sp = sums;
        kernel::nearestNeighbour<T, To>(ip, dp, sp, qp, tp, n_dist, static_cast<int>(dist_type));
    }
    idx = outIdx;
    dist = outDist;
}

QL_NEAREST_NEIGHBOUR_INSTANCES(nearest_neighbour)

}  // namespace QL_BACKEND
