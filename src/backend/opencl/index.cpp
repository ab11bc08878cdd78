/*
 * Reads and writes parts of arrays selected by sequences or index arrays, and gathers positions
 * along one dimension. index and assign share one path: walkParam turns the selection into a
 * kernel description plus raw buffer handles, and the launcher receives both. lookup takes a
 * single index array and passes it to its own kernel directly. Index arrays are evaluated and made
 * dense before a launch, because the kernels get only a buffer and an offset for them.
 */
#include "index.hpp"

#include "copy.hpp"
#include "kernel/index.hpp"

#include <err_common.hpp>
#include <index_types.hpp>
#include <indexer.hpp>

namespace opencl {

namespace {

// The kernel's description of the four dimensions of an array of dims and
// the buffers of its index arrays. Index arrays that are not one dense run
// (a strided view) are packed first into packed, which keeps them alive past
// the launch.
kernel::IndexKernelParam_t walkParam(const ql_index_t idxrs[4], const ql::dim4 &dims,
                                     const IndexArrays &idx, IndexArrays &packed,
                                     kernel::IndexBuffers &buffers) {
    const common::IndexWalk walk = common::indexWalk(idxrs, dims);
    kernel::IndexKernelParam_t p{};
    packed.assign(4, emptyArray<uint>(ql::dim4()));
    buffers.fill(nullptr);
    for (int d = 0; d < 4; d++) {
        p.offs[d] = walk.offs[d];
        p.steps[d] = walk.steps[d];
        p.isSeq[d] = walk.isSeq[d] ? 1 : 0;
        // A dimension walked by a sequence needs no buffer: its handle stays null and its idxOffs
        // stays 0 from the initialisation above.
        if (walk.isSeq[d]) continue;
        packed[d] = idx[d];
        packed[d].eval();
        // The copy replaces the entry in packed, so the offset and the handle below must be read
        // after this step, not from idx.
        if (!packed[d].isLinear()) packed[d] = copyArray<uint>(packed[d]);
        const Param record = packed[d];
        p.idxOffs[d] = record.info.offset;
        // This is the bare cl_mem, and storing it takes no reference. The buffer lives only as
        // long as packed holds its array.
        buffers[d] = record.data ? (*record.data)() : nullptr;
    }
    return p;
}

}  // namespace

template <typename T>
Array<T> index(const Array<T> &in, const ql_index_t idxrs[4], const IndexArrays &idx) {
    ql::dim4 oDims = common::toDims(common::indexerSequences(idxrs, 4), in.dims());
    // Along an index array the output has one position per index, whatever extent toDims gave.
    // With 3 indices on dimension 1, oDims[1] becomes 3.
    for (int d = 0; d < 4; d++)
        if (!idxrs[d].is_sequence) oDims[d] = idx[d].elements();
    common::checkPositionsExist(oDims, in.dims());

    // Declared here rather than inside walkParam so that the index arrays outlive the launch.
    IndexArrays packed;
    kernel::IndexBuffers buffers;
    const kernel::IndexKernelParam_t p = walkParam(idxrs, in.dims(), idx, packed, buffers);
    Array<T> out = emptyArray<T>(oDims);
    const Param inParam = in;
    const Param outParam = out;
    kernel::index<T>(outParam, inParam, p, buffers);
    return out;
}

template <typename T>
void assign(Array<T> &out, const ql_index_t idxrs[4], const IndexArrays &idx, const Array<T> &rhs) {
    common::checkPositionsExist(rhs.dims(), out.dims());
    IndexArrays packed;
    kernel::IndexBuffers buffers;
    // The walk describes out, the array being indexed, so the offsets and steps follow its dims
    // and not those of rhs.
    const kernel::AssignKernelParam_t p = walkParam(idxrs, out.dims(), idx, packed, buffers);
    const Param rhsParam = rhs;
    const Param outParam = out;
    kernel::assign<T>(outParam, rhsParam, p, buffers);
}

template <typename in_t, typename idx_t>
Array<in_t> lookup(const Array<in_t> &in, const Array<idx_t> &indices, const unsigned dim) {
    ql::dim4 oDims = in.dims();
    // The indices count as one flat list, whatever their shape. An input of 5x4 with 7 indices
    // along dimension 1 gives 5x7.
    oDims[dim] = indices.elements();
    common::checkPositionsExist(oDims, in.dims());
    // The kernel reads the index values as one dense run from their offset.
    indices.eval();
    // Linearity is tested after eval, and a copy is made only for a strided view. The local array
    // holds the dense values through the launch.
    const Array<idx_t> dense = indices.isLinear() ? indices : copyArray<idx_t>(indices);
    Array<in_t> out = emptyArray<in_t>(oDims);
    const Param idxParam = dense;
    const Param inParam = in;
    const Param outParam = out;
    kernel::lookup<in_t, idx_t>(outParam, inParam, idxParam, dim);
    return out;
}

#define QL_INSTANTIATE_INDEX(T)                                                             \
    template Array<T> index<T>(const Array<T> &, const ql_index_t[4], const IndexArrays &); \
    template void assign<T>(Array<T> &, const ql_index_t[4], const IndexArrays &, const Array<T> &);
QL_OPENCL_FOR_EACH_TYPE(QL_INSTANTIATE_INDEX)
#undef QL_INSTANTIATE_INDEX

#define QL_INSTANTIATE_LOOKUP_PAIR(T, I)                                               \
    template Array<T> lookup<T, TypeOf<I>>(const Array<T> &, const Array<TypeOf<I>> &, \
                                           const unsigned);
#define QL_INSTANTIATE_LOOKUP(T) QL_INDEX_ARRAY_TYPES_WITH(QL_INSTANTIATE_LOOKUP_PAIR, T)
QL_OPENCL_FOR_EACH_TYPE(QL_INSTANTIATE_LOOKUP)
#undef QL_INSTANTIATE_LOOKUP
#undef QL_INSTANTIATE_LOOKUP_PAIR

}  // namespace opencl
