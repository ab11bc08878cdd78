// What the corner detectors of both backends share about their arrays: the
// inputs made dense and the candidate buffers cut to their count.
#pragma once

#include <contract.hpp>

namespace QL_BACKEND {
namespace corners {

// The kernels read an image as a dense plane from its first element: a view
// with other strides is copied first.
template <typename T>
Array<T> densely(const Array<T> &in) {
    if (in.isLinear()) return in;
    return copyArray<T>(in);
}

// The first n elements of a candidate buffer as an array of n elements; the
// buffer itself when it holds exactly n.
template <typename E>
Array<E> leading(const Array<E> &buffer, unsigned n) {
    if (buffer.elements() == dim_t(n)) return buffer;
    const ql::dim4 dims(dim_t(n), 1, 1, 1);
    return copyArray<E>(Array<E>(buffer, dims, 0, ql::dim4(1, dim_t(n), dim_t(n), dim_t(n))));
}

inline Array<float> candidates(unsigned capacity) {
    return emptyArray<float>(ql::dim4(dim_t(capacity), 1, 1, 1));
}

}  // namespace corners
}  // namespace QL_BACKEND
