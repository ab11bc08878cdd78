/*
 * Checks and normalises indexer records, and picks the array an assignment writes to. Records that
 * are not all sequences are padded to four by backendIndexers before indexArrays, which reads
 * exactly four, takes its index arrays from them.
 */
#include "indexing.hpp"

#include <ql/array.h>

// clang-format off
void checkDimension(dim_t dim, int argIndex) { QL_ARG_ASSERT(argIndex, (dim>=0 && dim<=3)); }
// clang-format on

bool onlySequences(const dim_t ndims, const ql_index_t *indexs) {
    // clang-format off
    QL_ARG_ASSERT(2, (ndims>0));
    // clang-format on
    // The records describe at most the four dimensions of an array.
    // clang-format off
    QL_ARG_ASSERT(2, (ndims<=4));
    QL_ARG_ASSERT(3, (indexs!=NULL));
    // clang-format on
    for (dim_t i = 0; i < ndims; i++)
        if (!indexs[i].is_sequence) return false;
    return true;
}

void checkIndexArrayType(const ql_array idx, int argIndex) {
    const ql_dtype idxType = getInfo(idx).getType();
    // clang-format off
    QL_ARG_ASSERT(argIndex, (idxType!=c32));
    QL_ARG_ASSERT(argIndex, (idxType!=c64));
    QL_ARG_ASSERT(argIndex, (idxType!=b8 ));
    // clang-format on
}

// Only the last counted dimension may exceed 1: 1x1x5 passes, 5x2 fails.
bool isVectorShape(const ql::dim4 &dims) {
    const dim_t n = dims.ndims();
    for (dim_t i = 0; i + 1 < n; i++)
        if (dims[static_cast<unsigned>(i)] != 1) return false;
    return true;
}

AssignTarget assignTarget(const ql_array *out, const ql_array lhs) {
    if (*out == lhs) return {lhs, false};
    int count = 0;
    QL_CHECK(ql_get_data_ref_count(&count, lhs));
    ql_array res = nullptr;
    // A count above one means other handles share the data, so writing in place would change them
    // too.
    if (count > 1) {
        QL_CHECK(ql_copy_array(&res, lhs));
    } else {
        QL_CHECK(ql_retain_array(&res, lhs));
    }
    // The flag tells a handle made here from the caller's own.
    return {res, true};
}

detail::IndexArrays indexArrays(const ql_index_t indexers[4]) {
    // Sequence dimensions keep the empty placeholder, so idx[d] stays aligned with dimension d.
    detail::IndexArrays idx(4, detail::emptyArray<unsigned>(ql::dim4()));
    for (int d = 0; d < 4; d++)
        if (!indexers[d].is_sequence) idx[d] = castArray<unsigned>(indexers[d].target.array);
    return idx;
}

std::vector<ql_index_t> backendIndexers(const ql_index_t *indexs, dim_t n) {
    std::vector<ql_index_t> records(4, common::spanIndexer());
    for (dim_t i = 0; i < n && i < 4; i++) {
        if (indexs[i].is_sequence) {
            records[i] = indexs[i];
        } else {
            // Only the array handle is taken over; is_batch keeps the span record's value.
            records[i].target.array = indexs[i].target.array;
            records[i].is_sequence = false;
        }
    }
    return records;
}
