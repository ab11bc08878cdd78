// The host rules of the shape operations, written once for both backends:
// the output extents of join, tile, reorder and transpose, the wrap-around
// of a circular shift, and the work layout of the kernels that walk a batch
// of matrices (dimensions 2 and 3) block by block.
#pragma once

#include <ql/defines.h>
#include <ql/dim4.hpp>

#include <vector>

namespace common {

// The inputs placed one after another along dim: the first input's extents,
// with the sum of all extents along dim.
inline ql::dim4 joinedDims(int dim, const std::vector<ql::dim4> &inputs) {
    ql::dim4 out = inputs.front();
    dim_t total = 0;
    for (const ql::dim4 &d : inputs) total += d[dim];
    out[dim] = total;
    return out;
}

// Where input k starts along dim: the sum of the earlier inputs' extents
// there, zero along the other dimensions.
inline ql::dim4 joinOffset(int dim, const std::vector<ql::dim4> &inputs, size_t k) {
    ql::dim4 offset(0, 0, 0, 0);
    for (size_t i = 0; i < k; i++) offset[dim] += inputs[i][dim];
    return offset;
}

// The join of both backends: the output made at its final size by
// makeOutput(extents), then copyInto(out, input, offset) for each input in
// order, so each input is evaluated only just before its own copy. Inputs
// without elements contribute nothing and are not copied.
template <typename ArrayT, typename MakeOutput, typename CopyInto>
ArrayT joinInputs(int dim, const std::vector<const ArrayT *> &inputs, MakeOutput &&makeOutput,
                  CopyInto &&copyInto) {
    std::vector<ql::dim4> dims;
    for (const ArrayT *in : inputs) dims.push_back(in->dims());
    ArrayT out = makeOutput(joinedDims(dim, dims));
    for (size_t k = 0; k < inputs.size(); k++) {
        if (inputs[k]->elements() == 0) continue;
        copyInto(out, *inputs[k], joinOffset(dim, dims, k));
    }
    return out;
}

// The list of a join's inputs, for joinInputs.
template <typename ArrayT>
std::vector<const ArrayT *> joinList(const std::vector<ArrayT> &inputs) {
    std::vector<const ArrayT *> list;
    for (const ArrayT &in : inputs) list.push_back(&in);
    return list;
}

inline ql::dim4 tiledDims(const ql::dim4 &in, const ql::dim4 &tiles) {
    ql::dim4 out = in;
    out *= tiles;
    return out;
}

// Output dimension k is input dimension rdims[k].
inline ql::dim4 reorderedDims(const ql::dim4 &in, const ql::dim4 &rdims) {
    ql::dim4 out;
    for (unsigned k = 0; k < 4; k++) out[k] = in[static_cast<unsigned>(rdims[k])];
    return out;
}

inline ql::dim4 transposedDims(const ql::dim4 &in) { return ql::dim4(in[1], in[0], in[2], in[3]); }

// The circular shift by s along an extent e (at least 1) as the amount a
// kernel adds to an output index before one wrap: output index o reads
// input index o + a, less e when that reaches e. a lies in 0..e; s itself is
// never negated, so the most negative amount is handled like any other.
inline dim_t shiftReadOffset(int s, dim_t e) {
    const dim_t r = static_cast<dim_t>(s) % e;
    return (s > 0 ? e : 0) - r;
}

// The work of a kernel over the matrices of a batch: every matrix (one index
// of dimensions 2 and 3) gets blocksPerMatX x blocksPerMatY blocks, each
// covering elemsX x elemsY elements of the matrix; the matrices lie side by
// side along the grid's x (dimension 2) and y (dimension 3).
struct BatchLayout {
    int blocksPerMatX;
    int blocksPerMatY;
    dim_t groupsX;  // blocksPerMatX * dims[2]
    dim_t groupsY;  // blocksPerMatY * dims[3]
};

inline BatchLayout batchLayout(const dim_t *dims, dim_t elemsX, dim_t elemsY) {
    BatchLayout l;
    l.blocksPerMatX = static_cast<int>((dims[0] + elemsX - 1) / elemsX);
    l.blocksPerMatY = static_cast<int>((dims[1] + elemsY - 1) / elemsY);
    l.groupsX = static_cast<dim_t>(l.blocksPerMatX) * dims[2];
    l.groupsY = static_cast<dim_t>(l.blocksPerMatY) * dims[3];
    return l;
}

inline bool hasElements(const dim_t *dims) {
    return dims[0] > 0 && dims[1] > 0 && dims[2] > 0 && dims[3] > 0;
}

}  // namespace common
