// The launch of a partial-reduction kernel (jit/reduce_text.hpp): one thread
// per partial of a plan (plans/fused_reduce_plan.hpp), on the active
// device's stream.
#pragma once

#include <jit/reduce_text.hpp>

#include <plans/fused_reduce_plan.hpp>

#include <ql/defines.h>

namespace cuda {

namespace JIT {
class Node;
}

// Whether the kernel's 32-bit indices cover the tree under root indexed in
// dims, its leaves and every thread of the plan's launch.
bool fusedReduceFits(JIT::Node *root, const dim_t dims[4], const common::FusedReducePlan &plan);

// Writes plan.threads values of shape.acc to out, thread g's fold of the tree
// (indexed in dims; linear: every leaf read at the linear index of dims)
// over its run into element g. nanval points at the NaN substitute, a value
// of shape.acc, read when shape.changeNan. Asynchronous; the tree's marks are
// clear again when this returns or throws.
void fusedReduceNodes(void *out, JIT::Node *root, bool linear, const dim_t dims[4],
                      const common::FusedReducePlan &plan, const FusedReduceShape &shape,
                      const void *nanval);

// Writes plan.threads values of `type` to each outs[k], thread g's sum of
// the values of root's operand k over its run into element g, in one launch
// (fusedSumsSource; init is the sum's start value as an IR constant).
// Asynchronous; the tree's marks are clear again when this returns or
// throws.
void fusedSumsNodes(void *const *outs, JIT::Node *root, bool linear, const dim_t dims[4],
                    const common::FusedReducePlan &plan, const IrScalar &type,
                    const std::string &init);

// Writes into out the means along dim of the tree under root (indexed in
// dims; of the floating type `type`), one per line, from the lines' sums in
// sums (both dense, in the lines' order): see fusedMeansSource. The tree is
// read only along a line whose sum is not finite; nothing is read on the
// host. Asynchronous; the marks are clear again when this returns or throws.
void fusedMeansNodes(void *out, const void *sums, JIT::Node *root, bool linear, const dim_t dims[4],
                     int dim, const IrScalar &type);

}  // namespace cuda
