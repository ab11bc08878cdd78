// The CUDA minimum and maximum with index below the entry points: the line
// walker for short lines, the block-tree dispatcher and the whole-array
// reduction, instantiated per type group in kernel/ireduce_*.cu.
#pragma once

#include <Param.hpp>
#include <kernel/reduce.hpp>
#include <types.hpp>

#include <ireduce_ops.hpp>
#include <tables/optypes.hpp>

namespace cuda {
namespace kernel {

// Both write the winner of every line of in along dim (0 to 3) into out and
// its position into loc; out and loc are packed, of in's extents with 1 along
// dim. On the active device's stream, not waited for (except in synchronous
// mode).
//
// One thread per output element walks its line; any layout of in.
template <typename T, ql_op_t op>
void ireduce_lines(Param<T> out, Param<uint> loc, CParam<T> in, int dim);

// Block-tree passes: one, or two when one block cannot cover a line. in has
// unit stride along dimension 0.
template <typename T, ql_op_t op>
void ireduce(Param<T> out, Param<uint> loc, CParam<T> in, int dim);

// The winner of every element of in (at least one, unit stride along
// dimension 0) and its linear position, on the host once the device is done.
template <typename T, ql_op_t op>
common::IndexSlot<T> ireduce_all(CParam<T> in);

}  // namespace kernel
}  // namespace cuda
