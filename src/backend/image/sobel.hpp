// The 3 x 3 Sobel operator of both backends: the operation ql_sobel_operator
// calls (entries/image/sobel.cpp) and the launcher each backend defines
// (cuda/kernel/image/sobel.cu, opencl/kernel/image/sobel.cpp with sobel.cl).
#pragma once

#include <contract.hpp>

#include <type_traits>
#include <utility>

// The input types; integer images give s32 derivatives, f32 and f64 their
// own type.
// clang-format off
#define QL_SOBEL_TYPES(X) X(f32) X(f64) X(b8) X(s32) X(u32) X(u8) X(s16) X(u16)
// clang-format on

// The instances of the operation and of both backends' launchers: each code
// of QL_SOBEL_TYPES with its output type.
#define QL_SOBEL_ARGS(D) TypeOf<D>, SobelOutput<TypeOf<D>>
#define QL_SOBEL_INSTANCES(F) QL_INSTANCES_ARGS(F, QL_SOBEL_ARGS, QL_SOBEL_TYPES)

namespace QL_BACKEND {

// The derivatives' type for input type Ti.
template <typename Ti>
using SobelOutput = std::conditional_t<std::is_floating_point<Ti>::value, Ti, int>;

namespace kernel {

// dx and dy of every slice of in (dims 2 and 3 a batch), zero outside the
// slice, in single precision: dx = (v(-1,-1) + v(+1,-1)) - (v(-1,+1) +
// v(+1,+1)) + 2 (v(0,-1) - v(0,+1)) with v(p, q) the value p along dim 0
// and q along dim 1 away, dy the same with the roles of the dims swapped.
// Integer results are truncated toward zero and limited to the s32 range.
// The outputs are dense arrays of in's dims.
template <typename Ti, typename To>
void sobel(OutParam<To> dx, OutParam<To> dy, InParam<Ti> in);

}  // namespace kernel

// The two derivatives of img (the caller has checked that ker_size is 3),
// first dx, then dy, new arrays of img's dims.
template <typename Ti, typename To>
std::pair<Array<To>, Array<To>> sobel(const Array<Ti> &img, const unsigned &ker_size);

}  // namespace QL_BACKEND
