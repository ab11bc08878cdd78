// Atomic read-modify-write functions of device code. Blocks run
// concurrently on several host threads, so every one of them is a real
// atomic operation of the host, on global and shared memory alike.
#pragma once

#include <cstring>

// Declared visible: the stand-in's libraries are built with hidden visibility.
#pragma GCC visibility push(default)

namespace cudahost {
namespace detail {

// Applies `op(old, val)` to *address atomically through a compare-and-swap
// loop on the value's bits; returns the old value.
template <typename T, typename Op>
inline T atomicUpdate(T *address, T val, Op op) {
    T old;
    __atomic_load(address, &old, __ATOMIC_RELAXED);
    for (;;) {
        T desired = static_cast<T>(op(old, val));
        if (__atomic_compare_exchange(address, &old, &desired, false, __ATOMIC_SEQ_CST,
                                      __ATOMIC_RELAXED))
            return old;
    }
}

}  // namespace detail
}  // namespace cudahost

// `builtin` is the host's fetch-and-op for integer types.
#define CUDAHOST_ATOMIC_FETCH(name, T, builtin) \
    inline T name(T *address, T val) { return builtin(address, val, __ATOMIC_SEQ_CST); }
// `expr` computes the new value from `old` and `val`.
#define CUDAHOST_ATOMIC(name, T, expr)                                                            \
    inline T name(T *address, T val) {                                                            \
        return cudahost::detail::atomicUpdate(address, val,                                       \
                                              [](T old, T val) { return static_cast<T>(expr); }); \
    }

#define CUDAHOST_ATOMIC_INTEGER(T)                                  \
    CUDAHOST_ATOMIC_FETCH(atomicAdd, T, __atomic_fetch_add)         \
    CUDAHOST_ATOMIC_FETCH(atomicAnd, T, __atomic_fetch_and)         \
    CUDAHOST_ATOMIC_FETCH(atomicOr, T, __atomic_fetch_or)           \
    CUDAHOST_ATOMIC_FETCH(atomicXor, T, __atomic_fetch_xor)         \
    inline T atomicExch(T *address, T val) {                        \
        return __atomic_exchange_n(address, val, __ATOMIC_SEQ_CST); \
    }
#define CUDAHOST_ATOMIC_ORDER(T)                         \
    CUDAHOST_ATOMIC(atomicMin, T, val < old ? val : old) \
    CUDAHOST_ATOMIC(atomicMax, T, val > old ? val : old)

CUDAHOST_ATOMIC_INTEGER(int)
CUDAHOST_ATOMIC_INTEGER(unsigned int)
CUDAHOST_ATOMIC_INTEGER(unsigned long long)
CUDAHOST_ATOMIC(atomicAdd, float, old + val)
CUDAHOST_ATOMIC(atomicAdd, double, old + val)
CUDAHOST_ATOMIC_FETCH(atomicSub, int, __atomic_fetch_sub)
CUDAHOST_ATOMIC_FETCH(atomicSub, unsigned int, __atomic_fetch_sub)
CUDAHOST_ATOMIC_ORDER(int)
CUDAHOST_ATOMIC_ORDER(unsigned int)
CUDAHOST_ATOMIC_ORDER(long long)
CUDAHOST_ATOMIC_ORDER(unsigned long long)
CUDAHOST_ATOMIC(atomicExch, float, ((void)old, val))
// Wrapping increment and decrement: the counter runs over 0..val.
CUDAHOST_ATOMIC(atomicInc, unsigned int, old >= val ? 0u : old + 1u)
CUDAHOST_ATOMIC(atomicDec, unsigned int, (old == 0u || old > val) ? val : old - 1u)

#undef CUDAHOST_ATOMIC_INTEGER
#undef CUDAHOST_ATOMIC_ORDER
#undef CUDAHOST_ATOMIC_FETCH
#undef CUDAHOST_ATOMIC

#define CUDAHOST_ATOMIC_CAS(T)                                                       \
    inline T atomicCAS(T *address, T compare, T val) {                               \
        __atomic_compare_exchange_n(address, &compare, val, false, __ATOMIC_SEQ_CST, \
                                    __ATOMIC_SEQ_CST);                               \
        return compare;                                                              \
    }
CUDAHOST_ATOMIC_CAS(int)
CUDAHOST_ATOMIC_CAS(unsigned int)
CUDAHOST_ATOMIC_CAS(unsigned long long)
CUDAHOST_ATOMIC_CAS(unsigned short)
#undef CUDAHOST_ATOMIC_CAS

#pragma GCC visibility pop
