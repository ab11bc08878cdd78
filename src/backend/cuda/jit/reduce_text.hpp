// The partial-reduction kernel of an expression tree: each thread evaluates
// the tree over a run of positions along one dimension and folds the values
// into one accumulator under a reduction operator, so that a reduction of a
// pending expression reads the expression's inputs once and stores no value
// of the expression (plans/fused_reduce_plan.hpp cuts the work). The means
// kernel divides such sums along a dimension by the count and reads the
// expression again only along a line whose sum is not finite.
#pragma once

#include <tables/optypes.hpp>

#include <string>

namespace cuda {

namespace JIT {
class Node;
}

// A real element type as the kernel text sees it.
struct IrScalar {
    const char *ir;      // "float", "i32", ...
    const char *letter;  // its kernel-name letter
    char kind;           // 'f' floating, 's' signed integer, 'u' unsigned integer
    int bits;
};

// What the kernel folds and how: the operator of the reduction table
// (reduce_ops.hpp) on the tree's values (type in) into values of acc.
struct FusedReduceShape {
    ql_op_t op;        // ql_add_t, ql_mul_t, ql_min_t, ql_max_t, ql_and_t, ql_or_t, ql_notzero_t
    IrScalar in;       // the tree's result type
    IrScalar acc;      // the accumulation and result type
    std::string init;  // acc's start value, as an IR constant
    bool changeNan;    // NaN values of acc become the kernel's NaN substitute
    int dim;           // the dimension the threads walk, 0 to 3
};

// Numbers the tree and returns the name text of its partial-reduction
// kernel: "R", the operator, the accumulation letter, the dimension and the
// NaN flag in front of the tree's own name text, which holds the shape and
// the tree's types; the text depends on nothing else.
std::string fusedReduceNameText(JIT::Node *root, bool linear, const FusedReduceShape &shape);

// The kernel in NVVM IR; expects the ids of fusedReduceNameText of the same
// evaluation. Parameters: the leaves' (as in the element-wise kernel of the
// same shape), then `acc* %r_out`, the partials' extents (4 x i32), the
// extents the kernel indexes the tree in (4 x i32) and, with changeNan, the
// substitute (acc).
std::string fusedReduceSource(const std::string &name, JIT::Node *root, bool linear,
                              const FusedReduceShape &shape);

// Numbers the tree and returns the name text of the kernel that sums the
// values of root's operands in one pass (fusedSumsSource): "S", the
// operand count, the type's letter and the dimension in front of the tree's
// own name text.
std::string fusedSumsNameText(JIT::Node *root, bool linear, const IrScalar &type, int dim);

// The partial-reduction kernel of several sums of one pass: the loop and
// partials of fusedReduceSource for the sum (type in, type accumulated, no
// NaN substitute), with one accumulator for each operand of root, each
// folded as that kernel folds its root's value, and written to its own
// output. root's own value is never computed (it only holds the operands,
// which are trees of `type`). Expects the ids of fusedSumsNameText of the
// same evaluation. Parameters: the leaves', then one `type* %r_out<k>` per
// operand, the partials' extents (4 x i32) and the tree's extents (4 x i32).
std::string fusedSumsSource(const std::string &name, JIT::Node *root, bool linear,
                            const IrScalar &type, const std::string &init, int dim);

// Numbers the tree and returns the name text of its means kernel along dim,
// for a tree of the floating type `type`: "M", the type's letter and the
// dimension in front of the tree's own name text.
std::string fusedMeansNameText(JIT::Node *root, bool linear, const IrScalar &type, int dim);

// The means kernel in NVVM IR, one thread per line along dim: the line's
// mean from its sum, the tree evaluated along the line only where that sum
// is not finite (array/statistics_means.hpp says how such a line is taken).
// Expects the ids of fusedMeansNameText of the same evaluation.
// Parameters: the leaves', then `type* %r_out`, `type* %r_sums` (both
// dense, one element per line), the lines' extents (4 x i32), the tree's
// extents (4 x i32), the count in the type, the count in double and the
// scale of the values in the compensated sum (double).
std::string fusedMeansSource(const std::string &name, JIT::Node *root, bool linear,
                             const IrScalar &type, int dim);

}  // namespace cuda
