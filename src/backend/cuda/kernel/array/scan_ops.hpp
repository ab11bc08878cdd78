// The scan operators of the CUDA kernels: for each (op, Ti, To) the element
// conversion `transform`, the combination `binOp` and the identity `init`.
// Resolved at compile time for every kernel instance.
//  - ql_add_t: the element converted to To (u8 and u16 zero-extended to
//    u32, s16 sign-extended to s32) and added; integer sums wrap as their
//    type does, floating sums stay in To's precision, complex parts are added
//    separately.
//  - ql_notzero_t: 1 for an element that does not compare equal to zero
//    (NaN counts, -0.0 does not; a complex element when either part does),
//    else 0; the counts are added as u32.
// init is the all-zero value (+0.0 for floating types), so a floating scan
// never yields -0.0.
#pragma once

#include <tables/optypes.hpp>
#include <types.hpp>

#include <cuda_runtime.h>

#include <type_traits>

namespace cuda {
namespace kernel {

template <typename T>
__device__ __forceinline__ bool scanIsNonZero(const T &v) {
    if constexpr (is_complex<T>::value) {
        return v.x != 0 || v.y != 0;
    } else {
        return v != 0;
    }
}

template <ql_op_t op, typename Ti, typename To>
struct ScanOp {
    static_assert(op == ql_add_t || op == ql_notzero_t, "not a scan operator");

    __device__ __forceinline__ static To init() {
        To v{};
        return v;
    }

    __device__ __forceinline__ static To transform(const Ti &v) {
        if constexpr (op == ql_notzero_t) {
            return scanIsNonZero(v) ? To(1) : To(0);
        } else if constexpr (std::is_same<Ti, To>::value) {
            return v;
        } else {
            return static_cast<To>(v);
        }
    }

    __device__ __forceinline__ static To binOp(const To &a, const To &b) {
        if constexpr (is_complex<To>::value) {
            To r;
            r.x = a.x + b.x;
            r.y = a.y + b.y;
            return r;
        } else if constexpr (std::is_integral<To>::value && std::is_signed<To>::value) {
            // Two's-complement wrap without signed overflow.
            using U = std::make_unsigned_t<To>;
            return static_cast<To>(static_cast<U>(static_cast<U>(a) + static_cast<U>(b)));
        } else {
            return a + b;
        }
    }
};

}  // namespace kernel
}  // namespace cuda
