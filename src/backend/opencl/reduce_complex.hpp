// The OpenCL complex types (cl_float2, cl_double2) as the shared reduction
// operators see them.
#pragma once

#include "types.hpp"

#include <reduce_ops.hpp>

namespace common {
template <>
struct ComplexTraits<opencl::cfloat> {
    static constexpr bool isComplex = true;
    using Part                      = float;
    static float re(const opencl::cfloat &v) { return v.s[0]; }
    static float im(const opencl::cfloat &v) { return v.s[1]; }
    static opencl::cfloat make(float re, float im) {
        opencl::cfloat v;
        v.s[0] = re;
        v.s[1] = im;
        return v;
    }
};
template <>
struct ComplexTraits<opencl::cdouble> {
    static constexpr bool isComplex = true;
    using Part                      = double;
    static double re(const opencl::cdouble &v) { return v.s[0]; }
    static double im(const opencl::cdouble &v) { return v.s[1]; }
    static opencl::cdouble make(double re, double im) {
        opencl::cdouble v;
        v.s[0] = re;
        v.s[1] = im;
        return v;
    }
};
}  // namespace common
