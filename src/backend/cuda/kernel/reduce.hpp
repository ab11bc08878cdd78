// The CUDA reductions below the entry points: the dimension dispatcher and
// the whole-array reduction, instantiated per operator in kernel/reduce_*.cu
// for the type pairs listed here. The operators themselves are the shared
// table of reduce_ops.hpp.
#pragma once

#include <Param.hpp>
#include <types.hpp>

#include <optypes.hpp>
#include <reduce_ops.hpp>

#include <cuda_runtime.h>

namespace common {
template <>
struct ComplexTraits<cuda::cfloat> {
    static constexpr bool isComplex = true;
    using Part                      = float;
    QL_REDUCE_FN static float re(const cuda::cfloat &v) { return v.x; }
    QL_REDUCE_FN static float im(const cuda::cfloat &v) { return v.y; }
    QL_REDUCE_FN static cuda::cfloat make(float re, float im) { return make_float2(re, im); }
};
template <>
struct ComplexTraits<cuda::cdouble> {
    static constexpr bool isComplex = true;
    using Part                      = double;
    QL_REDUCE_FN static double re(const cuda::cdouble &v) { return v.x; }
    QL_REDUCE_FN static double im(const cuda::cdouble &v) { return v.y; }
    QL_REDUCE_FN static cuda::cdouble make(double re, double im) { return make_double2(re, im); }
};
}  // namespace common

namespace cuda {
namespace kernel {

// Writes the reduction of in along dim (0 to 3) under op into out, whose
// extents are in's with 1 along dim; on the active device's stream, not
// waited for (except in synchronous mode). One or two passes.
template <typename Ti, typename To, ql_op_t op>
void reduce(Param<To> out, CParam<Ti> in, int dim, bool change_nan, double nanval);

// The reduction of every element of in, on the host once the device is done.
template <typename Ti, typename To, ql_op_t op>
To reduce_all(CParam<Ti> in, bool change_nan, double nanval);

}  // namespace kernel
}  // namespace cuda
