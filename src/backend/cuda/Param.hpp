// The kernel parameter records of the CUDA backend: the address of an array's
// first element (offset folded in), its four dimensions and four strides in
// elements. Passed by value to every launcher and to the JIT; nine 64-bit words.
#pragma once

#include <ql/defines.h>

namespace cuda {

template <typename T>
struct Param {
    T *pointer;
    dim_t dims[4];
    dim_t strides[4];

    Param() : pointer(nullptr), dims{0, 0, 0, 0}, strides{0, 0, 0, 0} {}
    Param(T *ptr, const dim_t *d, const dim_t *s) : pointer(ptr) {
        for (int i = 0; i < 4; ++i) {
            dims[i] = d[i];
            strides[i] = s[i];
        }
    }
};

template <typename T>
struct CParam {
    const T *pointer;
    dim_t dims[4];
    dim_t strides[4];

    CParam() : pointer(nullptr), dims{0, 0, 0, 0}, strides{0, 0, 0, 0} {}
    CParam(const T *ptr, const dim_t *d, const dim_t *s) : pointer(ptr) {
        for (int i = 0; i < 4; ++i) {
            dims[i] = d[i];
            strides[i] = s[i];
        }
    }
    CParam(const Param<T> &p) : CParam(p.pointer, p.dims, p.strides) {}
};

// The records the backend contract names InParam (an input array) and
// OutParam (the array a launcher writes); contract.hpp.
struct KernelRecords {
    template <typename T>
    using In = CParam<T>;
    template <typename T>
    using Out = Param<T>;
};

}  // namespace cuda
