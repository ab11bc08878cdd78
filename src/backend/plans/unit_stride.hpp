// The kernels of the reductions address dimension 0 with unit stride: an
// evaluated input of another layout is packed first. Both backends.
#pragma once

#include <contract.hpp>

namespace QL_BACKEND {

template <typename T>
Array<T> unitStrideInput(const Array<T> &in) {
    if (!in.isEvaluated() || in.strides()[0] == 1) return in;
    return copyArray<T>(in);
}

}  // namespace QL_BACKEND
