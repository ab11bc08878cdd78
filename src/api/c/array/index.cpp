// Indexer records, views selected by sequences, lookup and general indexing.
#include <ql/index.h>

#include "indexing.hpp"
#include "../handle.hpp"

#include <new>

namespace {

// The region of in selected by n sequences (argument seqArg). One sequence
// on an array of two or more dimensions selects from its elements in
// storage order.
ql_array indexBySequences(const ql_array in, const dim_t n, const ql_seq *index, int seqArg) {
    const common::ArrayInfo &info = getInfo(in);
    const ql::dim4 &iDims = info.dims();
    const bool linear = n == 1 && iDims.ndims() != 1;
    // An array without elements has no storage order to select from.
    // clang-format off
    if (linear) QL_ARG_ASSERT(1, (iDims.ndims()>0));
    // clang-format on
    const std::vector<ql_seq> seqs(index, index + n);
    return withArray(in, 1, [&](const auto &arr) {
        using T = ElementType<decltype(arr)>;
        const detail::Array<T> source = linear ? flatArray<T>(arr) : arr;
        common::checkSequences(seqs.data(), n, source.dims(), seqArg);
        return makeHandle<T>(detail::subArray<T>(source, seqs, true));
    });
}

// The gather of the mixed road: at least one of the n records is an index
// array.
ql_array indexByIndexers(const ql_array in, const dim_t n, const ql_index_t *indexs) {
    const common::ArrayInfo &info = getInfo(in);
    const ql::dim4 &iDims = info.dims();
    const bool linear = n == 1 && iDims.ndims() != 1;
    const std::vector<ql_index_t> records = backendIndexers(indexs, n);
    // clang-format off
    if (linear) QL_ARG_ASSERT(1, (iDims.ndims()>0));
    // clang-format on
    for (dim_t i = 0; i < n; i++)
        if (!indexs[i].is_sequence) checkIndexArrayType(indexs[i].target.array, 3);
    // clang-format off
    QL_ARG_ASSERT(1, (iDims.ndims()>0));
    // clang-format on
    const std::vector<ql_seq> seqs = common::indexerSequences(records.data(), 4);
    const detail::IndexArrays idx = indexArrays(records.data());
    return withArray(in, 1, [&](const auto &arr) {
        using T = ElementType<decltype(arr)>;
        const detail::Array<T> source = linear ? flatArray<T>(arr) : arr;
        common::checkSequences(seqs.data(), 4, source.dims(), 3);
        return makeHandle<T>(detail::index<T>(source, records.data(), idx));
    });
}

}  // namespace

ql_seq ql_make_seq(double begin, double end, double step) { return ql_seq{begin, end, step}; }

ql_err ql_create_indexers(ql_index_t **indexers) {
    return frame([&] {
        // clang-format off
        QL_ARG_ASSERT(0, (indexers!=NULL));
        // clang-format on
        std::unique_ptr<ql_index_t[]> set(new ql_index_t[4]);
        for (int d = 0; d < 4; d++) set[d] = common::spanIndexer();
        noteHandleMade(set.get(), HandleKind::indexers);
        *indexers = set.release();
    });
}

ql_err ql_set_array_indexer(ql_index_t *indexer, const ql_array idx, const dim_t dim) {
    return frame([&] {
        // clang-format off
        QL_ARG_ASSERT(0, (indexer!=NULL));
        QL_ARG_ASSERT(1, (idx!=NULL));
        // clang-format on
        checkDimension(dim, 2);
        indexer[dim].target.array = idx;
        indexer[dim].is_sequence = false;
        indexer[dim].is_batch = false;
    });
}

ql_err ql_set_seq_indexer(ql_index_t *indexer, const ql_seq *idx, const dim_t dim,
                          const bool is_batch) {
    return frame([&] {
        // clang-format off
        QL_ARG_ASSERT(0, (indexer!=NULL));
        QL_ARG_ASSERT(1, (idx!=NULL));
        // clang-format on
        checkDimension(dim, 2);
        indexer[dim].target.sequence = *idx;
        indexer[dim].is_sequence = true;
        indexer[dim].is_batch = is_batch;
    });
}

ql_err ql_set_seq_param_indexer(ql_index_t *indexer, const double begin, const double end,
                                const double step, const dim_t dim, const bool is_batch) {
    return frame([&] {
        // clang-format off
        QL_ARG_ASSERT(0, (indexer!=NULL));
        // clang-format on
        checkDimension(dim, 4);
        indexer[dim].target.sequence = ql_make_seq(begin, end, step);
        indexer[dim].is_sequence = true;
        indexer[dim].is_batch = is_batch;
    });
}

ql_err ql_release_indexers(ql_index_t *indexers) {
    return frame([&] {
        // Releasing no set releases nothing; a set released already, or one
        // that ql_create_indexers did not make, is refused and not freed.
        if (indexers == nullptr) return;
        releaseHandle(
            indexers, HandleKind::indexers, [] {},
            [](void *shell) { delete[] static_cast<ql_index_t *>(shell); });
    });
}

ql_err ql_index(ql_array *out, const ql_array in, const unsigned ndims, const ql_seq *const index) {
    return answer(out, [&] {
        // An array has four dimensions; more sequences would address others.
        // clang-format off
        QL_ARG_ASSERT(2, (ndims>0 && ndims<=4));
        QL_ARG_ASSERT(3, (index!=NULL));
        // clang-format on
        return indexBySequences(in, ndims, index, 3);
    });
}

ql_err ql_lookup(ql_array *out, const ql_array in, const ql_array indices, const unsigned dim) {
    return answer(out, [&] {
        checkDimension(dim, 3);
        const common::ArrayInfo &idxInfo = getInfo(indices);
        QL_ARG_ASSERT(2, idxInfo.isVector() || idxInfo.isScalar());
        const ql_dtype idxType = idxInfo.getType();
        // clang-format off
        QL_ARG_ASSERT(2, (idxType!=c32));
        QL_ARG_ASSERT(2, (idxType!=c64));
        QL_ARG_ASSERT(2, (idxType!=b8));
        // clang-format on
        return dispatchType<IndexTypes>(idxType, 2, [&](auto idxTag) {
            using I = typename decltype(idxTag)::type;
            const detail::Array<I> &positions = asArray<I>(indices);
            return withArray(in, 1, [&](const auto &arr) {
                using T = ElementType<decltype(arr)>;
                return makeHandle<T>(detail::lookup<T, I>(arr, positions, dim));
            });
        });
    });
}

ql_err ql_index_gen(ql_array *out, const ql_array in, const dim_t ndims, const ql_index_t *indexs) {
    return answer(out, [&] {
        if (onlySequences(ndims, indexs)) {
            const std::vector<ql_seq> seqs = common::indexerSequences(indexs, ndims);
            return indexBySequences(in, ndims, seqs.data(), 3);
        }
        return indexByIndexers(in, ndims, indexs);
    });
}
