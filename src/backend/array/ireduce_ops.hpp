// The combine rule of the minimum and maximum with index, shared by the CUDA
// kernels, the OpenCL program (ireduce.cl states the same rule in OpenCL C)
// and the host finish of both backends.
//
// A slot is a pair (value, index); the index kNoIndex marks an empty slot,
// which every full slot beats. Between full slots:
//  - NaN values are skipped: a value that is not NaN beats a NaN, and of two
//    NaN the smaller index wins, so an all-NaN line gives NaN at its first
//    position, wherever the line is cut into blocks;
//  - otherwise the smaller (minimum) or larger (maximum) key wins; on equal
//    keys the minimum keeps the larger index and the maximum the smaller.
// Keys: b8 elements are truth values (1 when not 0), complex values
// are ordered by their magnitude (complexMagnitude of reduce_ops.hpp), every
// other type by its own value, exactly (64-bit integers included).
// The rule is a total order on slots, so any grouping gives one answer.
#pragma once

#include <tables/optypes.hpp>
#include <plans/reduce_geometry.hpp>
#include <array/reduce_ops.hpp>

#include <cstdint>
#include <type_traits>

namespace common {

constexpr unsigned kNoIndex = 0xffffffffu;

template <typename T>
struct IndexSlot {
    T val;
    unsigned idx;
};

template <typename T>
QL_REDUCE_FN auto ireduceKey(const T &v) {
    if constexpr (isComplexType<T>()) {
        return complexMagnitude(v);
    } else if constexpr (std::is_same<T, char>::value) {
        return v != 0 ? 1 : 0;
    } else {
        return v;
    }
}

// True when the candidate (v, i) replaces the held slot (h, j).
template <ql_op_t op, typename T>
QL_REDUCE_FN bool ireduceBetter(const T &v, unsigned i, const T &h, unsigned j) {
    static_assert(op == ql_min_t || op == ql_max_t, "not an index reduction");
    if (i == kNoIndex) return false;
    if (j == kNoIndex) return true;
    const bool vn = isNaN(v);
    const bool hn = isNaN(h);
    if (vn || hn) return vn && hn ? i < j : hn;
    const auto kv = ireduceKey(v);
    const auto kh = ireduceKey(h);
    if constexpr (op == ql_min_t) {
        return kv < kh || (kv == kh && i > j);
    } else {
        return kv > kh || (kv == kh && i < j);
    }
}

template <ql_op_t op, typename T>
QL_REDUCE_FN void ireduceCombine(IndexSlot<T> &held, const T &v, unsigned i) {
    if (ireduceBetter<op>(v, i, held.val, held.idx)) {
        held.val = v;
        held.idx = i;
    }
}

// The winner of n packed elements on the host (n > 0), its index linear.
template <ql_op_t op, typename T>
IndexSlot<T> hostIReduce(const T *data, std::int64_t n) {
    IndexSlot<T> slot{data[0], 0};
    for (std::int64_t i = 1; i < n; i++)
        ireduceCombine<op>(slot, data[i], static_cast<unsigned>(i));
    return slot;
}

// The winner of the m partials of a whole-array pass along dimension 0 (n >
// 0 elements): partial j is the winner of a block of row j / blocks_x, and
// its index a position in that row of rowLength elements, made linear here.
template <ql_op_t op, typename T>
IndexSlot<T> hostIReducePartials(const T *vals, const unsigned *idx, std::int64_t m,
                                 unsigned blocks_x, dim_t rowLength) {
    const auto linear = [&](std::int64_t j) {
        return idx[j] + static_cast<unsigned>(j / blocks_x) * static_cast<unsigned>(rowLength);
    };
    IndexSlot<T> slot{vals[0], linear(0)};
    for (std::int64_t j = 1; j < m; j++) ireduceCombine<op>(slot, vals[j], linear(j));
    return slot;
}

// The value and index temporaries of a first pass, of one layout, in the
// backend's Partials (out's extents with `blocks` along dim, compact): the
// index of the value at an element offset of val stands at that offset of
// idx.
template <template <typename> class Partials, typename T>
struct IndexPartials {
    Partials<T> val;
    Partials<unsigned> idx;

    IndexPartials(const dim_t *outDims, int dim, unsigned blocks)
        : val(outDims, dim, blocks), idx(outDims, dim, blocks) {}
};

// Which kernel reduces a line: a line of at most kReduceRepeat positions is
// walked by one thread, which reads no more of them than a block-tree thread
// would and needs no shared-memory tree (a 32-wide block row, or a column
// block of up to 8 rows, would leave most of its threads idle on such
// lines). Longer lines go through the block-tree kernels: one pass, or two
// when one block cannot cover a line.
inline bool ireduceWalksLines(const dim_t *dims, int dim) {
    return dims[dim] <= static_cast<dim_t>(kReduceRepeat);
}

}  // namespace common
