// Atomic read-modify-write functions of device code. The threads of a
// launch run as fibers of one host thread and switch only at barriers and
// warp operations, so a plain read-modify-write is atomic here.
#pragma once

// `expr` computes the new value from `old` and `val`.
#define CUDAHOST_ATOMIC(name, T, expr) \
    inline T name(T *address, T val) { \
        T old = *address;              \
        *address = static_cast<T>(expr); \
        return old;                    \
    }

#define CUDAHOST_ATOMIC_ARITH(T)                      \
    CUDAHOST_ATOMIC(atomicAdd, T, old + val)
#define CUDAHOST_ATOMIC_ORDER(T)                                \
    CUDAHOST_ATOMIC(atomicMin, T, val < old ? val : old)        \
    CUDAHOST_ATOMIC(atomicMax, T, val > old ? val : old)
#define CUDAHOST_ATOMIC_BITS(T)                    \
    CUDAHOST_ATOMIC(atomicAnd, T, old & val)    \
    CUDAHOST_ATOMIC(atomicOr, T, old | val)     \
    CUDAHOST_ATOMIC(atomicXor, T, old ^ val)

CUDAHOST_ATOMIC_ARITH(int)
CUDAHOST_ATOMIC_ARITH(unsigned int)
CUDAHOST_ATOMIC_ARITH(unsigned long long)
CUDAHOST_ATOMIC_ARITH(float)
CUDAHOST_ATOMIC_ARITH(double)
CUDAHOST_ATOMIC(atomicSub, int, old - val)
CUDAHOST_ATOMIC(atomicSub, unsigned int, old - val)
CUDAHOST_ATOMIC_ORDER(int)
CUDAHOST_ATOMIC_ORDER(unsigned int)
CUDAHOST_ATOMIC_ORDER(long long)
CUDAHOST_ATOMIC_ORDER(unsigned long long)
CUDAHOST_ATOMIC_BITS(int)
CUDAHOST_ATOMIC_BITS(unsigned int)
CUDAHOST_ATOMIC_BITS(unsigned long long)
CUDAHOST_ATOMIC(atomicExch, int, ((void)old, val))
CUDAHOST_ATOMIC(atomicExch, unsigned int, ((void)old, val))
CUDAHOST_ATOMIC(atomicExch, unsigned long long, ((void)old, val))
CUDAHOST_ATOMIC(atomicExch, float, ((void)old, val))
// Wrapping increment and decrement: the counter runs over 0..val.
CUDAHOST_ATOMIC(atomicInc, unsigned int, old >= val ? 0u : old + 1u)
CUDAHOST_ATOMIC(atomicDec, unsigned int, (old == 0u || old > val) ? val : old - 1u)

#undef CUDAHOST_ATOMIC_ARITH
#undef CUDAHOST_ATOMIC_ORDER
#undef CUDAHOST_ATOMIC_BITS
#undef CUDAHOST_ATOMIC

#define CUDAHOST_ATOMIC_CAS(T)                                                \
    inline T atomicCAS(T *address, T compare, T val) {                        \
        T old = *address;                                                     \
        if (old == compare) *address = val;                                   \
        return old;                                                           \
    }
CUDAHOST_ATOMIC_CAS(int)
CUDAHOST_ATOMIC_CAS(unsigned int)
CUDAHOST_ATOMIC_CAS(unsigned long long)
CUDAHOST_ATOMIC_CAS(unsigned short)
#undef CUDAHOST_ATOMIC_CAS
