// The OpenCL backend reads no pending expression inside its reductions: the
// shared entry (entries/array/reduce.cpp) evaluates it first, as the conversion
// of the input to a kernel record does. The correlation coefficient's four
// sums have a pass of their own (kernel/array/correlation_sums.hpp).
#pragma once

#include <Array.hpp>
#include <kernel/array/correlation_sums.hpp>

#include <tables/optypes.hpp>

#include <vector>

namespace opencl {
namespace kernel {

template <typename Ti, typename To, ql_op_t op>
bool reducePending(Array<To> &, const Array<Ti> &, int, bool, double) {
    return false;
}

template <typename T>
bool meansPending(Array<T> &, const Array<T> &, int) {
    return false;
}

template <typename T>
bool sumsPending(std::vector<Array<T>> &, const std::vector<Array<T>> &, int) {
    return false;
}

template <typename Ti, typename To, ql_op_t op>
bool reduceAllPending(const Array<Ti> &, bool, double, To &) {
    return false;
}

}  // namespace kernel
}  // namespace opencl
