// The backend entries ireduce and ireduce_all, written once for both
// backends: compiled into each backend library in its namespace (QL_BACKEND),
// over its kernel layer's ireduce_lines, ireduce and ireduce_all.
#include <array/ireduce.hpp>
#include <tables/instances.hpp>

#include <contract.hpp>
#include <array/ireduce_ops.hpp>
#include <plans/reduce_geometry.hpp>
#include <plans/unit_stride.hpp>

namespace QL_BACKEND {

// Fills out (values) and loc (u32 positions along dim), both of in's extents
// with 1 along dim, with the minimum or maximum of every line of in along dim
// and its position. Short lines (common::ireduceWalksLines) are walked by one
// thread each, in any layout; the block-tree kernels take the rest, on a
// unit-stride input. Enqueued, not waited for.
template <ql_op_t op, typename T>
void ireduce(Array<T> &out, Array<uint> &loc, const Array<T> &in, int dim) {
    common::checkReduceSize(in.dims().get());
    if (out.elements() == 0 || in.elements() == 0) return;
    if (common::ireduceWalksLines(in.dims().get(), dim)) {
        kernel::ireduce_lines<T, op>(out, loc, in, dim);
        return;
    }
    kernel::ireduce<T, op>(out, loc, unitStrideInput(in), dim);
}

// The minimum or maximum of every element of in (at least one), its linear
// position written to *loc when loc is given; on the host once the device is
// done.
template <ql_op_t op, typename T>
T ireduce_all(unsigned *loc, const Array<T> &in) {
    common::checkReduceSize(in.dims().get());
    if (in.elements() == 0)
        QL_ERROR("The minimum and maximum of no elements are undefined", QL_ERR_INVALID_SIZE);
    const common::IndexSlot<T> slot = kernel::ireduce_all<T, op>(unitStrideInput(in));
    if (loc) *loc = slot.idx;
    return slot.val;
}

// All twelve types, both operators.
#define QL_IREDUCE_ARGS_(OP, D) OP, TypeOf<D>
QL_INSTANCES_WITH(ireduce, QL_IREDUCE_ARGS_, ql_min_t, QL_CODES(QL_TYPE_TABLE))
QL_INSTANCES_WITH(ireduce, QL_IREDUCE_ARGS_, ql_max_t, QL_CODES(QL_TYPE_TABLE))
QL_INSTANCES_WITH(ireduce_all, QL_IREDUCE_ARGS_, ql_min_t, QL_CODES(QL_TYPE_TABLE))
QL_INSTANCES_WITH(ireduce_all, QL_IREDUCE_ARGS_, ql_max_t, QL_CODES(QL_TYPE_TABLE))
#undef QL_IREDUCE_ARGS_

}  // namespace QL_BACKEND
