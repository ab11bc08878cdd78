// General indexing and assignment, written once for both backends.
#include <array/index.hpp>
#include <tables/instances.hpp>

#include <contract.hpp>
#include <core/err_common.hpp>
#include <core/indexer.hpp>
#include <tables/type_table.hpp>
#include <write_sources.hpp>

namespace QL_BACKEND {

namespace {

// The records of the index arrays that walk reads, for a kernel that writes
// written. Index arrays that are not one dense run (a strided view), or that
// lie in written's buffer, are packed first into packed, which keeps them
// alive past the launch.
template <typename T>
kernel::IndexParams indexParams(const common::IndexWalk &walk, const IndexArrays &idx,
                                const Array<T> &written, IndexArrays &packed) {
    kernel::IndexParams params{};
    packed.assign(4, emptyArray<uint>(ql::dim4()));
    for (int d = 0; d < 4; d++) {
        if (walk.isSeq[d]) continue;
        packed[d] = readBeforeWriting(written, idx[d], ReadsAt::otherPositions);
        if (!packed[d].isLinear()) packed[d] = copyArray<uint>(packed[d]);
        params[d] = static_cast<const Array<uint> &>(packed[d]);
    }
    return params;
}

}  // namespace

template <typename T>
Array<T> index(const Array<T> &in, const ql_index_t idxrs[4], const IndexArrays &idx) {
    ql::dim4 oDims = common::toDims(common::indexerSequences(idxrs, 4), in.dims());
    for (int d = 0; d < 4; d++)
        if (!idxrs[d].is_sequence) oDims[d] = idx[d].elements();
    common::checkPositionsExist(oDims, in.dims());

    const common::IndexWalk walk = common::indexWalk(idxrs, in.dims());
    Array<T> out = emptyArray<T>(oDims);
    IndexArrays packed;
    const kernel::IndexParams params = indexParams(walk, idx, out, packed);
    const InParam<T> inParam = in;
    const OutParam<T> outParam = out;
    kernel::index<T>(outParam, inParam, walk, params);
    return out;
}

template <typename T>
void assign(Array<T> &out, const ql_index_t idxrs[4], const IndexArrays &idx, const Array<T> &rhs) {
    common::checkPositionsExist(rhs.dims(), out.dims());
    out.eval();
    const common::IndexWalk walk = common::indexWalk(idxrs, out.dims());
    IndexArrays packed;
    const kernel::IndexParams params = indexParams(walk, idx, out, packed);
    // The kernel writes out's elements in no set order while it reads rhs.
    const Array<T> source = readBeforeWriting(out, rhs, ReadsAt::otherPositions);
    const InParam<T> rhsParam = source;
    const OutParam<T> outParam = out;
    kernel::assign<T>(outParam, rhsParam, walk, params);
}

QL_INSTANCES(index, QL_TYPE_TABLE)
QL_INSTANCES(assign, QL_TYPE_TABLE)

}  // namespace QL_BACKEND
