// The set primitive of the OpenCL backend beside the sort primitives
// (sort_ops.hpp): Boost.Compute on the library's own context and active
// queue, a failure reported as a QlError.
#pragma once

#include <Array.hpp>

namespace opencl {
namespace kernel {

// Collapses runs of equal neighbours of a packed array; the number kept.
template <typename T>
dim_t uniqueInPlace(Array<T> &values);

}  // namespace kernel
}  // namespace opencl
