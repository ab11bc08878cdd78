// Sliding windows of images, both backends: unwrap cuts every plane into
// windows of wx x wy elements (strides sx, sy, zero padding px, py) laid out
// as columns (or rows), wrap sums such windows back into planes
// (entries/image/wrap.cpp, once for both; launchers in cuda/kernel/image/
// and opencl/kernel/image/). Window p starts at ((p mod nx) sx - px,
// (p div nx) sy - py), nx = (d0 + 2 px - wx) / sx + 1 windows along
// dimension 0; its element e lies e mod wx, e div wx further on.
#pragma once

#include <contract.hpp>

#include <ql/defines.h>

namespace QL_BACKEND {

// The windows of every plane: (wx wy, nx ny, d2, d3) with is_column, else
// (nx ny, wx wy, d2, d3); elements outside the plane are zero. The caller
// checks wx, wy, sx, sy > 0 and 0 <= px < wx, 0 <= py < wy.
template <typename T>
Array<T> unwrap(const Array<T> &in, const dim_t wx, const dim_t wy, const dim_t sx, const dim_t sy,
                const dim_t px, const dim_t py, const bool is_column);

// Planes of ox x oy from windows laid out as unwrap lays them: every element
// is the sum of the window elements on it (in T's arithmetic), zero where no
// window reaches; window elements in the padding are dropped. The caller
// checks the layout against the geometry, sx, sy > 0 and px, py >= 0.
template <typename T>
Array<T> wrap(const Array<T> &in, const dim_t ox, const dim_t oy, const dim_t wx, const dim_t wy,
              const dim_t sx, const dim_t sy, const dim_t px, const dim_t py, const bool is_column);

namespace kernel {

template <typename T>
void unwrap(OutParam<T> out, InParam<T> in, const dim_t wx, const dim_t wy, const dim_t sx,
            const dim_t sy, const dim_t px, const dim_t py, const dim_t nx, const bool is_column);

// Writes every element of out, the sum of the window elements on it.
template <typename T>
void wrap(OutParam<T> out, InParam<T> in, const dim_t wx, const dim_t wy, const dim_t sx,
          const dim_t sy, const dim_t px, const dim_t py, const bool is_column);

}  // namespace kernel

}  // namespace QL_BACKEND
