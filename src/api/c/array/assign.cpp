// Writes into regions of arrays selected by sequences or by indexers.
#include <ql/index.h>

#include "indexing.hpp"

namespace {

// Writes in, converted to To, into the region of out that n sequences
// select; with write false only the checks run.
template <typename To, typename Ti>
void assignRegion(detail::Array<To> &out, const dim_t n, const ql_seq *index,
                  const detail::Array<Ti> &in, bool write) {
    const ql::dim4 outDs = out.dims();
    const ql::dim4 iDims = in.dims();
    // clang-format off
    QL_DIM_ASSERT(0, (outDs.ndims()>=iDims.ndims()));
    QL_DIM_ASSERT(0, (outDs.ndims()>=(dim_t)n));
    // clang-format on
    out.eval();
    const std::vector<ql_seq> list(index, index + n);
    const ql::dim4 oDims = common::toDims(list, outDs);
    const detail::Array<Ti> src = sizedToRegion<Ti>(in, oDims);
    if (!write) return;
    detail::Array<To> dst = detail::subArray<To>(out, list, false);
    detail::copyArray<Ti, To>(dst, src);
}

// The element types rhs may have for an output of type To: complex outputs
// take complex values only, real outputs real values only.
template <typename To>
void assignConverted(detail::Array<To> &out, const dim_t n, const ql_seq *index, const ql_array rhs,
                     bool write) {
    const common::ArrayInfo &rInfo = getInfo(rhs);
    constexpr bool complexOut =
        std::is_same_v<To, detail::cfloat> || std::is_same_v<To, detail::cdouble>;
    using Accepted =
        std::conditional_t<complexOut, TypeList<detail::cfloat, detail::cdouble>,
                           TypeList<float, double, char, int, unsigned, unsigned char, long long,
                                    unsigned long long, short, unsigned short>>;
    dispatchType<Accepted>(rInfo.getType(), 1, [&](auto tag) {
        using Ti = typename decltype(tag)::type;
        assignRegion<To, Ti>(out, n, index, asArray<Ti>(rhs), write);
    });
}

// The one-index detour: the elements of lhs as one column, written by the
// inner call (never in place), reshaped to lhs's extents into *out.
template <typename Inner>
void assignLinear(ql_array *out, const ql_array lhs, Inner &&inner) {
    const ql::dim4 lDims = getInfo(lhs).dims();
    HandleGuard flat(withArray(lhs, 1, [](const auto &arr) {
        return makeHandle(flatArray<ElementType<decltype(arr)>>(arr));
    }));
    HandleGuard tmp;
    QL_CHECK(inner(tmp.out(), flat.get()));
    HandleGuard shaped(withArray(tmp.get(), 1, [&](const auto &arr) {
        return makeHandle(reshapeArray<ElementType<decltype(arr)>>(arr, lDims));
    }));
    flat.release();
    tmp.release();
    *out = shaped.take();
}

}  // namespace

ql_err ql_assign_seq(ql_array *out, const ql_array lhs, const unsigned ndims,
                     const ql_seq *const index, const ql_array rhs) {
    return frame([&] {
        // clang-format off
        QL_ARG_ASSERT(0, (lhs!=0));
        QL_ARG_ASSERT(1, (ndims>0));
        // clang-format on
        // An array has four dimensions; more sequences would address others.
        // clang-format off
        QL_ARG_ASSERT(1, (ndims<=4));
        QL_ARG_ASSERT(3, (rhs!=0));
        QL_ARG_ASSERT(2, (index!=NULL));
        QL_ARG_ASSERT(0, (out!=NULL));
        // clang-format on
        const common::ArrayInfo &lInfo = getInfo(lhs);
        if (ndims == 1 && lInfo.ndims() != 1) {
            // An array without elements has no storage order to write into.
            // clang-format off
            QL_ARG_ASSERT(0, (lInfo.ndims()>0));
            // clang-format on
            assignLinear(out, lhs, [&](ql_array *tmp, const ql_array flat) {
                return ql_assign_seq(tmp, flat, 1, index, rhs);
            });
            return;
        }
        // clang-format off
        for (unsigned i = 0; i < ndims; i++) QL_ARG_ASSERT(2, (index[i].step>=0));
        // clang-format on
        common::checkSequences(index, ndims, lInfo.dims(), 2);

        const AssignTarget target = assignTarget(out, lhs);
        HandleGuard made(target.owned ? target.res : nullptr);
        // Assigning an array to itself writes nothing, but its sizes must fit.
        const bool write = rhs != lhs;
        dispatchType(getInfo(lhs).getType(), 1, [&](auto tag) {
            using T = typename decltype(tag)::type;
            ql_array res = target.res;
            assignConverted<T>(asArray<T>(res), ndims, index, rhs, write);
        });
        made.take();
        *out = target.res;
    });
}

ql_err ql_assign_gen(ql_array *out, const ql_array lhs, const dim_t ndims, const ql_index_t *indexs,
                     const ql_array rhs) {
    return frame([&] {
        if (onlySequences(ndims, indexs)) {
            const std::vector<ql_seq> seqs = common::indexerSequences(indexs, ndims);
            return ql_assign_seq(out, lhs, static_cast<unsigned>(ndims), seqs.data(), rhs);
        }
        // clang-format off
        QL_ARG_ASSERT(1, (lhs!=0));
        QL_ARG_ASSERT(4, (rhs!=0));
        QL_ARG_ASSERT(0, (out!=NULL));
        // clang-format on
        const common::ArrayInfo &lInfo = getInfo(lhs);
        const common::ArrayInfo &rInfo = getInfo(rhs);
        const ql::dim4 lhsDims = lInfo.dims();
        const ql::dim4 rhsDims = rInfo.dims();
        const ql_dtype lhsType = lInfo.getType();
        const ql_dtype rhsType = rInfo.getType();
        if (ndims == 1 && lInfo.ndims() != 1) {
            // An array without elements has no storage order to write into.
            // clang-format off
            QL_ARG_ASSERT(1, (lInfo.ndims()>0));
            // clang-format on
            assignLinear(out, lhs, [&](ql_array *tmp, const ql_array flat) {
                return ql_assign_gen(tmp, flat, 1, indexs, rhs);
            });
            return QL_SUCCESS;
        }
        QL_ARG_ASSERT(2, (ndims == 1) || (ndims == (dim_t)lInfo.ndims()));
        // clang-format off
        QL_ARG_ASSERT(1, (lhsType==rhsType));
        QL_ARG_ASSERT(3, (rhsDims.ndims()>0));
        QL_ARG_ASSERT(1, (lhsDims.ndims()>=rhsDims.ndims()));
        QL_ARG_ASSERT(2, (lhsDims.ndims()>=ndims));
        // clang-format on

        const std::vector<ql_index_t> records = backendIndexers(indexs, ndims);
        const std::vector<ql_seq> seqs = common::indexerSequences(records.data(), 4);
        common::checkSequences(seqs.data(), 4, lhsDims, 3);

        const AssignTarget target = assignTarget(out, lhs);
        HandleGuard made(target.owned ? target.res : nullptr);
        ql::dim4 oDims =
            common::toDims(std::vector<ql_seq>(seqs.begin(), seqs.begin() + ndims), lhsDims);
        for (dim_t i = 0; i < ndims; i++)
            if (!indexs[i].is_sequence) oDims[i] = getInfo(indexs[i].target.array).elements();
        for (dim_t i = 0; i < ndims; i++)
            if (!indexs[i].is_sequence) checkIndexArrayType(indexs[i].target.array, 3);
        const detail::IndexArrays idx = indexArrays(records.data());
        dispatchType(rhsType, 1, [&](auto tag) {
            using T = typename decltype(tag)::type;
            ql_array res = target.res;
            const detail::Array<T> rhsUsed = sizedToRegion<T>(asArray<T>(rhs), oDims);
            detail::assign<T>(asArray<T>(res), records.data(), idx, rhsUsed);
        });
        made.take();
        *out = target.res;
        return QL_SUCCESS;
    });
}
