// ql_nearest_neighbour and ql_hamming_matcher: argument checks and the
// choice of the backend instance by element type and distance kind.
#include "type_util.hpp"
#include <ql/vision.h>

#include "handle.hpp"

#include <vision/nearest_neighbour.hpp>

namespace {

// Finds the n_dist nearest training samples for the query samples and returns their indices and
// distances as two handles. The entry point checks shapes, distance kind and types, then a switch
// picks the pair of element type and distance type for the template that calls the backend. The
// Hamming matcher is the same path with the distance kind fixed to QL_SHD.
template <typename T, typename To>
std::pair<ql_array, ql_array> match(const ql_array query, const ql_array train,
                                    const unsigned dist_dim, const unsigned n_dist,
                                    const ql_match_type dist_type) {
    // Both results start empty; the backend receives them as its outputs, so their extents are not
    // set here.
    detail::Array<unsigned> idx = detail::emptyArray<unsigned>(ql::dim4(0, 0, 0, 0));
    detail::Array<To> dist = detail::emptyArray<To>(ql::dim4(0, 0, 0, 0));
    detail::nearest_neighbour<T, To>(idx, dist, asArray<T>(query), asArray<T>(train), dist_dim,
                                     n_dist, dist_type);
    // One call makes both handles, so the pair is returned only when both exist.
    return makeHandles(idx, dist);
}

}  // namespace

ql_err ql_nearest_neighbour(ql_array *idx, ql_array *dist, const ql_array query,
                            const ql_array train, const dim_t dist_dim, const unsigned n_dist,
                            const ql_match_type dist_type) {
    return answer(idx, dist, [&] {
        const common::ArrayInfo &qInfo = getInfo(query);
        const common::ArrayInfo &tInfo = getInfo(train);
        const ql::dim4 qDims = qInfo.dims();
        const ql::dim4 tDims = tInfo.dims();
        // The samples lie along the dimension that dist_dim does not name: for dist_dim 0 they are
        // counted along dimension 1, for dist_dim 1 along dimension 0. The range test below keeps
        // an out-of-range dist_dim from indexing the extents before its own check refuses it.
        const uint64_t train_samples = dist_dim == 0 ? 1 : 0;
        // clang-format off
        if (dist_dim >= 0 && dist_dim <= 3)
            QL_DIM_ASSERT(2, qDims[dist_dim] == tDims[dist_dim]);
        QL_DIM_ASSERT(2, qDims[2] == 1 && qDims[3] == 1);
        QL_DIM_ASSERT(3, tDims[2] == 1 && tDims[3] == 1);
        QL_DIM_ASSERT(4, (dist_dim == 0 || dist_dim == 1));
        // A 32 by 500 training array with dist_dim 0 holds 500 samples, so n_dist may be 1 to 500.
        QL_DIM_ASSERT(5, n_dist > 0 && n_dist <= (uint)tDims[train_samples]);
        QL_ARG_ASSERT(6, dist_type == QL_SAD || dist_type == QL_SSD || dist_type == QL_SHD);
        // clang-format on
        const ql_dtype qType = qInfo.getType();
        // Must precede the switches: they look at the query's type alone, and match reads both
        // arrays as that type.
        if (qType != tInfo.getType()) refuseTypeMismatch(qType, tInfo.getType());
        const unsigned dd = static_cast<unsigned>(dist_dim);
        // Hamming distances are bit counts, so the distance type is unsigned even for u64 inputs.
        // The default case throws, so control never runs on into the second switch.
        if (dist_type == QL_SHD) {
            switch (qType) {
                case u8:
                    return match<unsigned char, unsigned>(query, train, dd, n_dist, dist_type);
                case u16:
                    return match<unsigned short, unsigned>(query, train, dd, n_dist, dist_type);
                case u32:
                    return match<unsigned, unsigned>(query, train, dd, n_dist, dist_type);
                case u64:
                    return match<detail::uintl, unsigned>(query, train, dd, n_dist, dist_type);
                default:
                    QL_ERROR(
                        "Type mismatch inputs\nThe Hamming distance takes unsigned "
                        "integers (u8, u16, u32, u64); the inputs are " +
                            std::string(common::dtypeCode(qType)),
                        QL_ERR_TYPE_MISMATCH);
            }
        }
        // For QL_SAD and QL_SSD the distance type follows the input: 8-bit and 16-bit integers
        // widen to 32 bits, the others keep their own type. Here u64 gives u64 distances, unlike
        // the Hamming branch.
        switch (qType) {
            case u8:
                return match<unsigned char, unsigned>(query, train, dd, n_dist, dist_type);
            case s16:
                return match<short, int>(query, train, dd, n_dist, dist_type);
            case u16:
                return match<unsigned short, unsigned>(query, train, dd, n_dist, dist_type);
            case s32:
                return match<int, int>(query, train, dd, n_dist, dist_type);
            case u32:
                return match<unsigned, unsigned>(query, train, dd, n_dist, dist_type);
            case f32:
                return match<float, float>(query, train, dd, n_dist, dist_type);
            case f64:
                return match<double, double>(query, train, dd, n_dist, dist_type);
            case s64:
                return match<detail::intl, detail::intl>(query, train, dd, n_dist, dist_type);
            case u64:
                return match<detail::uintl, detail::uintl>(query, train, dd, n_dist, dist_type);
            default:
                QL_TYPE_ERROR_ACCEPTING(1, qType, "f32, f64, s32, u32, u8, s64, u64, s16, u16");
        }
    });
}

ql_err ql_hamming_matcher(ql_array *idx, ql_array *dist, const ql_array query, const ql_array train,
                          const dim_t dist_dim, const unsigned n_dist) {
    // The checks and the error handling are those of the called entry point, whose code is passed
    // on unchanged.
    return ql_nearest_neighbour(idx, dist, query, train, dist_dim, n_dist, QL_SHD);
}
