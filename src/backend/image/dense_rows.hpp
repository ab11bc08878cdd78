// The image kernels of both backends take dimension 0 as contiguous: an input
// whose elements along it are apart (a view with a step) is copied densely
// first.
#pragma once

#include <contract.hpp>

namespace QL_BACKEND {

template <typename T>
Array<T> withDenseRows(const Array<T> &in) {
    if (!in.isEvaluated() || in.strides()[0] == 1) return in;
    return copyArray<T>(in);
}

}  // namespace QL_BACKEND
