/*
 * Reads or writes the part of an array that four indexers select, each a sequence or an array of
 * positions. Both index and assign check the shapes, have walkParam describe the selection to the
 * kernel, then launch it. The description holds raw pointers into the packed index arrays, so
 * those stay in the caller's scope until the launch.
 */
#include <index.hpp>

#include <copy.hpp>
#include <err_common.hpp>
#include <indexer.hpp>
#include <kernel/index.hpp>

namespace cuda {

namespace {

// The kernel's description of the four dimensions of an array of dims. Index
// arrays that are not one dense run (a strided view) are packed first into
// packed, which keeps them alive past the launch.
kernel::IndexKernelParam_t walkParam(const ql_index_t idxrs[4], const ql::dim4 &dims,
                                     const IndexArrays &idx, IndexArrays &packed) {
    const common::IndexWalk walk = common::indexWalk(idxrs, dims);
    kernel::IndexKernelParam_t p{};
    // Sequence dimensions keep their empty array and a null pointer.
    packed.assign(4, emptyArray<uint>(ql::dim4()));
    for (int d = 0; d < 4; d++) {
        p.offs[d] = walk.offs[d];
        p.steps[d] = walk.steps[d];
        p.isSeq[d] = walk.isSeq[d];
        p.ptr[d] = nullptr;
        if (walk.isSeq[d]) continue;
        packed[d] = idx[d];
        // A pending index array is evaluated before its layout is tested and its address taken.
        packed[d].eval();
        if (!packed[d].isLinear()) packed[d] = copyArray<uint>(packed[d]);
        p.ptr[d] = static_cast<const Array<uint> &>(packed[d]).get();
    }
    return p;
}

}  // namespace

template <typename T>
Array<T> index(const Array<T> &in, const ql_index_t idxrs[4], const IndexArrays &idx) {
    ql::dim4 oDims = common::toDims(common::indexerSequences(idxrs, 4), in.dims());
    for (int d = 0; d < 4; d++)
        if (!idxrs[d].is_sequence) oDims[d] = idx[d].elements();
    common::checkPositionsExist(oDims, in.dims());

    IndexArrays packed;
    const kernel::IndexKernelParam_t p = walkParam(idxrs, in.dims(), idx, packed);
    Array<T> out = emptyArray<T>(oDims);
    kernel::index<T>(out, in, p);
    return out;
}

template <typename T>
void assign(Array<T> &out, const ql_index_t idxrs[4], const IndexArrays &idx, const Array<T> &rhs) {
    // Checked before out is evaluated or written, so a refused shape leaves its elements alone.
    common::checkPositionsExist(rhs.dims(), out.dims());
    out.eval();
    IndexArrays packed;
    // The walk is over out's dimensions, since the indexers pick positions in out and rhs only
    // supplies values.
    const kernel::AssignKernelParam_t p = walkParam(idxrs, out.dims(), idx, packed);
    kernel::assign<T>(out, rhs, p);
}

#define QL_INSTANTIATE(T)                                                                   \
    template Array<T> index<T>(const Array<T> &, const ql_index_t[4], const IndexArrays &); \
    template void assign<T>(Array<T> &, const ql_index_t[4], const IndexArrays &, const Array<T> &);
QL_CUDA_TYPES(QL_INSTANTIATE)
#undef QL_INSTANTIATE

}  // namespace cuda
