// Launchers of the shape kernels: join, reorder, shift, tile and select (the
// transpose launchers are declared in transpose.hpp). Each launches once on
// the active device's stream and runs the launch check; work without
// elements launches nothing. Records are read through their own strides,
// dimension 0 included.
#pragma once

#include <Param.hpp>
#include <types.hpp>

#include <ql/defines.h>

namespace cuda {
namespace kernel {

// Copies in into out with in's element (x, y, z, w) at out's
// (x + offset[0], ..., w + offset[3]).
template <typename T>
void join(Param<T> out, CParam<T> in, const dim_t *offset);

// out(o0, o1, o2, o3) = in at index ok along input dimension rdims[k].
template <typename T>
void reorder(Param<T> out, CParam<T> in, const dim_t *rdims);

// out(o) = in((o - sdims) modulo the extents), per dimension.
template <typename T>
void shift(Param<T> out, CParam<T> in, const int *sdims);

// out(o) = in(o modulo in's extents).
template <typename T>
void tile(Param<T> out, CParam<T> in);

template <typename T>
void select(Param<T> out, CParam<char> cond, CParam<T> a, CParam<T> b);

template <typename T, bool flip>
void select_scalar(Param<T> out, CParam<char> cond, CParam<T> a, T b);

}  // namespace kernel
}  // namespace cuda
