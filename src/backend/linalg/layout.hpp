// The layout the library seams take (library.hpp), and the sizes they pass:
// shared by the entries of both backends and by the seams themselves.
#pragma once

#include <contract.hpp>
#include <core/err_common.hpp>

#include <ql/dim4.hpp>

#include <climits>

namespace QL_BACKEND {

// Whether arr can go to a library routine as it is: evaluated, unit stride
// along dimension 0 and a leading dimension that covers its rows.
template <typename T>
bool hasLibraryLayout(const Array<T> &arr) {
    const ql::dim4 &dims = arr.dims();
    const ql::dim4 &strides = arr.strides();
    if (!arr.isEvaluated()) return false;
    if (dims[0] > 1 && strides[0] != 1) return false;
    return dims[1] <= 1 || strides[1] >= (dims[0] > 1 ? dims[0] : 1);
}

// arr itself when a library routine can read it as it is, else a dense copy
// (a pending expression is evaluated once, a view with a step or a
// transposed view is packed).
template <typename T>
Array<T> columnMajor(const Array<T> &arr) {
    if (!arr.isEvaluated()) arr.eval();
    if (hasLibraryLayout(arr)) return arr;
    return copyArray<T>(arr);
}

// An extent or leading dimension as the libraries take it: 32 bits.
inline int libraryInt(dim_t value) {
    if (value < 0 || value > INT_MAX)
        QL_ERROR("Matrix is too large for the linear algebra library", QL_ERR_INVALID_SIZE);
    return static_cast<int>(value);
}

// The leading rows x cols block of arr (a view of its buffer, its strides
// kept).
template <typename T>
Array<T> leadingBlock(const Array<T> &arr, dim_t rows, dim_t cols) {
    return Array<T>(arr, ql::dim4(rows, cols, 1, 1), arr.getOffset(), arr.strides());
}

}  // namespace QL_BACKEND

namespace QL_BACKEND {

// The matrix an in-place routine works on for target: target itself when a
// library routine can take it as it is, else a dense copy whose result
// commit() writes back into target's elements (a view with a step, say).
template <typename T>
class InPlaceMatrix {
    Array<T> &target_;
    const bool copied_;
    Array<T> work_;

    static bool needsCopy(Array<T> &target) {
        target.eval();
        return !hasLibraryLayout(target);
    }

  public:
    explicit InPlaceMatrix(Array<T> &target)
        : target_(target),
          copied_(needsCopy(target)),
          work_(copied_ ? copyArray<T>(target) : target) {}

    Array<T> &get() { return work_; }
    void commit() {
        if (copied_) copyArray<T, T>(target_, work_);
    }
};

}  // namespace QL_BACKEND
