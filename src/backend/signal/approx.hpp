// Interpolation of both backends: the operations the entry points call
// (entries/signal/approx.cpp, written once) and the launchers beneath them,
// which each backend defines (cuda/kernel/signal/approx.cu,
// opencl/kernel/signal/approx.cpp), for the pairs (f32, f32), (f64, f64),
// (c32, f32) and (c64, f64) of value and position types.
#pragma once

#include <contract.hpp>
#include <tables/instance_pairs.hpp>

#include <ql/defines.h>

// The (value, position) type pairs, X(values, positions).
#define QL_APPROX_TYPES(X) X(f32, f32) X(f64, f64) X(c32, f32) X(c64, f64)

// The instances of the operations and of both backends' launchers, one per
// pair of QL_APPROX_TYPES.
#define QL_APPROX_INSTANCES(F) QL_INSTANCES_OF_PAIRS(F, QL_APPROX_TYPES)

namespace QL_BACKEND {

// Samples every column of in at the positions pos (element units, 0 the
// first element) as a new array of (pos[0], in[1], in[2], in[3]): one
// column of positions for all columns, or one per column when pos has
// in's extents along dims 1 to 3. method is QL_INTERP_NEAREST (the element
// at the position rounded, halves away from zero) or QL_INTERP_LINEAR
// (the two neighbours weighted; at the last element that element). A
// position below 0, above in[0] - 1 or NaN gives offGrid (imaginary part
// 0). Another method is refused (ArgumentError 202).
template <typename Ty, typename Tp>
Array<Ty> approx1(const Array<Ty> &in, const Array<Tp> &pos, ql_interp_type method, float offGrid);

// Samples every dims 0-1 slice of in at the points (pos0, pos1) (equal
// extents) as a new array of (pos0[0], pos0[1], in[2], in[3]); one plane
// of points for all slices, or one per slice when pos0 has in's extents
// along dims 2 and 3. Nearest rounds both coordinates; bilinear weights
// the four neighbours, leaves out those beyond the last row or column and
// divides by the weights used. A point with a coordinate off the grid or
// NaN gives offGrid.
template <typename Ty, typename Tp>
Array<Ty> approx2(const Array<Ty> &in, const Array<Tp> &pos0, const Array<Tp> &pos1,
                  ql_interp_type method, float offGrid);

namespace kernel {

// Fills out (the extents above) from in and pos; linear selects the method.
// Every array is read and written through its strides.
template <typename Ty, typename Tp>
void approx1(OutParam<Ty> out, InParam<Ty> in, InParam<Tp> pos, bool linear, float offGrid);

template <typename Ty, typename Tp>
void approx2(OutParam<Ty> out, InParam<Ty> in, InParam<Tp> pos0, InParam<Tp> pos1, bool linear,
             float offGrid);

}  // namespace kernel

}  // namespace QL_BACKEND
