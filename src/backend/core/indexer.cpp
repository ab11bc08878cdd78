/*
 * Turns a set of indexer records into four sequences, tests their bounds, and derives where each
 * dimension's walk starts and how far it steps. indexWalk reads its sequences through
 * indexerSequences, so an index-array dimension reaches it as a span. It calls neither
 * checkSequence nor checkPositionsExist, which are separate steps for the caller.
 */
#include "indexer.hpp"

#include "ArrayInfo.hpp"
#include "err_common.hpp"
#include "stride.hpp"

#include <cmath>

namespace common {

std::vector<ql_seq> indexerSequences(const ql_index_t *indexers, dim_t n) {
    std::vector<ql_seq> seqs(4, ql_seq{1, 1, 0});
    for (dim_t i = 0; i < n && i < 4; i++)
        if (indexers[i].is_sequence) seqs[i] = indexers[i].target.sequence;
    return seqs;
}

ql_index_t spanIndexer() {
    ql_index_t span{};
    span.target.sequence = ql_seq{1, 1, 0};
    span.is_sequence = true;
    return span;
}

void checkSequence(const ql_seq &seq, dim_t extent, int argIndex) {
    if (ql::isSpan(seq)) return;
    // clang-format off
    QL_ARG_ASSERT(argIndex, (seq.step!=0));
    // clang-format on
    if (!(seq.begin <= -1 || seq.end <= -1)) return;
    // Bounds of -1 and below count from the end of the dimension.
    const double size = static_cast<double>(extent);
    // One bound counted from the end is enough to have both tested. With extent 5, -5 and -1
    // resolve to 0 and 4, while -6 resolves to -1 and is refused. With extent 0 no bound can pass.
    const double first = std::trunc(seq.begin <= -1 ? seq.begin + size : seq.begin);
    const double last = std::trunc(seq.end <= -1 ? seq.end + size : seq.end);
    // clang-format off
    QL_ARG_ASSERT(argIndex, (first>=0 && first<extent));
    QL_ARG_ASSERT(argIndex, (last>=0 && last<extent));
    // clang-format on
}

void checkSequences(const ql_seq *seqs, dim_t n, const ql::dim4 &dims, int argIndex) {
    for (dim_t i = 0; i < n && i < 4; i++) checkSequence(seqs[i], dims[i], argIndex);
}

IndexWalk indexWalk(const ql_index_t indexers[4], const ql::dim4 &dims) {
    const std::vector<ql_seq> seqs = indexerSequences(indexers, 4);
    const ql::dim4 starts = toOffset(seqs, dims);
    IndexWalk walk{};
    for (int d = 0; d < 4; d++) {
        walk.isSeq[d] = indexers[d].is_sequence;
        walk.offs[d] = starts[d];
        const double step = seqs[d].step;
        // A span's step of 0 would never advance, so it becomes 1, as do infinity and NaN, which
        // have no integer value. A step of 2.7 counts as 2.
        walk.steps[d] =
            (step == 0 || !std::isfinite(step)) ? 1 : steppedStride(1, std::trunc(step));
    }
    return walk;
}

void checkPositionsExist(const ql::dim4 &work, const ql::dim4 &addressed) {
    if (work.elements() == 0) return;
    for (int d = 0; d < 4; d++)
        if (addressed[d] == 0) QL_ERROR("Index out of range", QL_ERR_INVALID_SIZE);
}

}  // namespace common
