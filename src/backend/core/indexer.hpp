// What both backends and the interface layer share about indexer records:
// the sequence list of an indexer set, the checks that keep a sequence
// inside the dimension it selects from, and the start and step of each
// dimension that the gather and assignment kernels walk.
#pragma once

#include <ql/defines.h>
#include <ql/dim4.hpp>
#include <ql/index.h>

#include <vector>

namespace common {

// The four sequences of an indexer set of n records (at most four): a
// record's own sequence where it is one, the span everywhere else.
std::vector<ql_seq> indexerSequences(const ql_index_t *indexers, dim_t n);

// The span record, marked as a sequence.
ql_index_t spanIndexer();

// Refuses (ArgumentError for argIndex) what the extent rules of sequences do
// not: a step of 0 other than the span's, and bounds counted from the end
// whose resolved positions lie outside 0 .. extent - 1. Bounds that are not
// counted from the end are tested by ql::calcDim.
void checkSequence(const ql_seq &seq, dim_t extent, int argIndex);

// checkSequence for the first n sequences against dims.
void checkSequences(const ql_seq *seqs, dim_t n, const ql::dim4 &dims, int argIndex);

// Per dimension, where a sequence of an indexer set starts and how far it
// moves per output position: offset from toOffset against dims, step 1 for a
// span and for an index-array dimension, else the sequence's step truncated
// toward zero.
struct IndexWalk {
    dim_t offs[4];
    dim_t steps[4];
    bool isSeq[4];
};
IndexWalk indexWalk(const ql_index_t indexers[4], const ql::dim4 &dims);

// Positions folded into a dimension of extent 0 name nothing: refused
// (QlError 203) when work, the extents of the elements to move, has any.
void checkPositionsExist(const ql::dim4 &work, const ql::dim4 &addressed);

}  // namespace common
