// Device math on the host: the conversion intrinsics with the device's
// semantics (float to integer conversions saturate and give 0 for NaN), the
// rounding-mode and fast-math intrinsics, the integer intrinsics and the
// math functions the device library has beyond the C library.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

// Declared visible: the stand-in's libraries are built with hidden visibility.
#pragma GCC visibility push(default)

namespace cudahost {
namespace detail {

// Picks how roundAs drops the fraction before a conversion to an integer; the _rn, _rz, _ru and
// _rd functions map to Nearest, Zero, Up and Down in that order.
enum class Rounding { Nearest, Zero, Up, Down };

// Rounds to an integral value but stays in the floating type F, so the result can still lie
// outside the range of the target integer; toInteger does the range check afterwards.
template <typename F>
inline F roundAs(F v, Rounding r) {
    switch (r) {
        case Rounding::Nearest:
            // nearbyint follows the host's current rounding mode. Under the default mode ties go
            // to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
            return std::nearbyint(v);
        case Rounding::Zero:
            return std::trunc(v);
        case Rounding::Up:
            return std::ceil(v);
        case Rounding::Down:
            return std::floor(v);
    }
    // Reached only for a value that is none of the enumerators.
    return v;
}

// Saturating conversion: NaN gives 0, values beyond the range give its ends.
template <typename I, typename F>
inline I toInteger(F v, Rounding r) {
    // This test has to come first: every ordered comparison with NaN is false, so a NaN would pass
    // both range checks and reach the cast, which is undefined for it.
    if (std::isnan(v)) return 0;
    // The range is checked on the rounded value, since rounding can carry a value onto or past an
    // end of the range.
    F x = roundAs(v, r);
    // For unsigned targets the minimum is 0, so -3.7 gives 0 in each rounding mode.
    if (x <= F(std::numeric_limits<I>::min())) return std::numeric_limits<I>::min();
    // The comparison must include equality because F(max) may round up: for float to int it is
    // 2147483648.0, one more than INT_MAX. An x of exactly that value would overflow the cast, and
    // here it gives 2147483647.
    if (x >= F(std::numeric_limits<I>::max())) return std::numeric_limits<I>::max();
    // x is integral and strictly inside the range here, so the cast is defined and exact.
    return I(x);
}

// Copies the object representation through memcpy, which avoids the undefined behaviour of reading
// a value through a pointer to an unrelated type. To must be default constructible, and both types
// should be trivially copyable.
template <typename To, typename From>
inline To bitCast(From v) {
    static_assert(sizeof(To) == sizeof(From), "bit casts keep the size");
    To out;
    std::memcpy(&out, &v, sizeof(To));
    return out;
}

// The float versions, erfinvf and erfcinvf, also go through these double functions and round the
// result once at the end.
double inverseErf(double x);
// Kept apart from inverseErf because 1 - x loses a small x: for x = 1e-20 the difference rounds to
// 1, where the inverse of erf is infinite, while the inverse of erfc is still finite.
double inverseErfc(double x);

}  // namespace detail
}  // namespace cudahost

// Float and double to integer, in the four rounding modes.
#define CUDAHOST_TO_INTEGER(F, fname, I, iname)                                        \
    inline I __##fname##2##iname##_rn(F v) {                                           \
        return cudahost::detail::toInteger<I>(v, cudahost::detail::Rounding::Nearest); \
    }                                                                                  \
    inline I __##fname##2##iname##_rz(F v) {                                           \
        return cudahost::detail::toInteger<I>(v, cudahost::detail::Rounding::Zero);    \
    }                                                                                  \
    inline I __##fname##2##iname##_ru(F v) {                                           \
        return cudahost::detail::toInteger<I>(v, cudahost::detail::Rounding::Up);      \
    }                                                                                  \
    inline I __##fname##2##iname##_rd(F v) {                                           \
        return cudahost::detail::toInteger<I>(v, cudahost::detail::Rounding::Down);    \
    }
// Each use defines 16 functions, four integer types by four rounding modes. The type and its name
// are separate arguments because a type of several words, such as unsigned int, cannot be pasted
// into an identifier; uint gives __float2uint_rn.
#define CUDAHOST_TO_INTEGERS(F, fname)                \
    CUDAHOST_TO_INTEGER(F, fname, int, int)           \
    CUDAHOST_TO_INTEGER(F, fname, unsigned int, uint) \
    CUDAHOST_TO_INTEGER(F, fname, long long, ll)      \
    CUDAHOST_TO_INTEGER(F, fname, unsigned long long, ull)
CUDAHOST_TO_INTEGERS(float, float)
CUDAHOST_TO_INTEGERS(double, double)
#undef CUDAHOST_TO_INTEGERS
#undef CUDAHOST_TO_INTEGER

// Integer to floating point, round to nearest.
inline float __int2float_rn(int v) { return float(v); }
// A float has 24 significant bits, so larger integers may be rounded: 16777217 gives 16777216.
inline float __uint2float_rn(unsigned int v) { return float(v); }
inline float __ll2float_rn(long long v) { return float(v); }
inline float __ull2float_rn(unsigned long long v) { return float(v); }
inline double __int2double_rn(int v) { return double(v); }
inline double __uint2double_rn(unsigned int v) { return double(v); }
// Exact up to a magnitude of 2^53; beyond that the value is rounded to a neighbouring double.
inline double __ll2double_rn(long long v) { return double(v); }
inline double __ull2double_rn(unsigned long long v) { return double(v); }
inline float __double2float_rn(double v) { return float(v); }

// Reinterpretation.
inline int __float_as_int(float v) { return cudahost::detail::bitCast<int>(v); }
inline unsigned int __float_as_uint(float v) { return cudahost::detail::bitCast<unsigned int>(v); }
inline float __int_as_float(int v) { return cudahost::detail::bitCast<float>(v); }
inline float __uint_as_float(unsigned int v) { return cudahost::detail::bitCast<float>(v); }
inline long long __double_as_longlong(double v) { return cudahost::detail::bitCast<long long>(v); }
inline double __longlong_as_double(long long v) { return cudahost::detail::bitCast<double>(v); }
// The high word holds the sign, the exponent and the top 20 mantissa bits: 1.0 gives 0x3ff00000
// here and 0 from __double2loint.
inline int __double2hiint(double v) { return int(__double_as_longlong(v) >> 32); }
inline int __double2loint(double v) { return int(__double_as_longlong(v) & 0xffffffffLL); }
inline double __hiloint2double(int hi, int lo) {
    // The low word goes through unsigned int so that it is zero-extended. With lo = -1, direct
    // sign extension would set the upper 32 bits as well and the OR would overwrite hi.
    return __longlong_as_double((static_cast<long long>(hi) << 32) |
                                static_cast<long long>(static_cast<unsigned int>(lo)));
}

// Arithmetic with an explicit rounding mode (the host rounds to nearest).
inline float __fadd_rn(float a, float b) { return a + b; }
inline float __fsub_rn(float a, float b) { return a - b; }
inline float __fmul_rn(float a, float b) { return a * b; }
inline float __fdiv_rn(float a, float b) { return a / b; }
// fma rounds once, after the addition. With a = b = 1 + 2^-12 and c = -(1 + 2^-11) it gives 2^-24,
// whereas a separately rounded product would lose that term and give 0.
inline float __fmaf_rn(float a, float b, float c) { return std::fma(a, b, c); }
inline float __frcp_rn(float a) { return 1.0f / a; }
inline float __fsqrt_rn(float a) { return std::sqrt(a); }
inline double __dadd_rn(double a, double b) { return a + b; }
inline double __dsub_rn(double a, double b) { return a - b; }
inline double __dmul_rn(double a, double b) { return a * b; }
inline double __ddiv_rn(double a, double b) { return a / b; }
inline double __fma_rn(double a, double b, double c) { return std::fma(a, b, c); }
inline double __drcp_rn(double a) { return 1.0 / a; }
inline double __dsqrt_rn(double a) { return std::sqrt(a); }

// Fast-math intrinsics: computed at full precision here.
inline float __expf(float x) { return std::exp(x); }
inline float __exp10f(float x) { return std::pow(10.0f, x); }
inline float __logf(float x) { return std::log(x); }
inline float __log2f(float x) { return std::log2(x); }
inline float __log10f(float x) { return std::log10(x); }
inline float __sinf(float x) { return std::sin(x); }
inline float __cosf(float x) { return std::cos(x); }
inline float __tanf(float x) { return std::tan(x); }
inline float __powf(float x, float y) { return std::pow(x, y); }
inline void __sincosf(float x, float *s, float *c) {
    *s = std::sin(x);
    *c = std::cos(x);
}
inline float __fdividef(float a, float b) { return a / b; }
inline float fdividef(float a, float b) { return a / b; }
// Both comparisons are false for NaN, so NaN gives 0; rewriting this as nested min and max calls
// could change that.
inline float __saturatef(float x) { return x >= 1.0f ? 1.0f : (x > 0.0f ? x : 0.0f); }

// Device math functions that the C library lacks.
inline float rsqrtf(float x) { return 1.0f / std::sqrt(x); }
inline double rsqrt(double x) { return 1.0 / std::sqrt(x); }
inline float rcbrtf(float x) { return 1.0f / std::cbrt(x); }
inline double rcbrt(double x) { return 1.0 / std::cbrt(x); }
inline double sinpi(double x) { return std::sin(M_PI * x); }
inline double cospi(double x) { return std::cos(M_PI * x); }
// The multiplication by pi and the sine are done in double, and just the result is rounded to
// float.
inline float sinpif(float x) { return float(sinpi(x)); }
inline float cospif(float x) { return float(cospi(x)); }
inline void sincospi(double x, double *s, double *c) {
    *s = sinpi(x);
    *c = cospi(x);
}
inline void sincospif(float x, float *s, float *c) {
    *s = sinpif(x);
    *c = cospif(x);
}
// Using erfc of the negated argument instead of 0.5 * (1 + erf) keeps the lower tail accurate,
// where 1 + erf would cancel to 0.
inline double normcdf(double x) { return 0.5 * std::erfc(-x * M_SQRT1_2); }
inline float normcdff(float x) { return float(normcdf(x)); }
inline double erfinv(double x) { return cudahost::detail::inverseErf(x); }
inline float erfinvf(float x) { return float(erfinv(x)); }
inline double erfcinv(double x) { return cudahost::detail::inverseErfc(x); }
inline float erfcinvf(float x) { return float(erfcinv(x)); }
// Solves p = 0.5 * erfc(-x / sqrt(2)) for x, the inverse of normcdf. p from 0 to 1 maps to the
// erfcinv domain 0 to 2; p = 0.5 asks for erfcinv(1), which is 0.
inline double normcdfinv(double p) { return -M_SQRT2 * erfcinv(2.0 * p); }
inline float normcdfinvf(float p) { return float(normcdfinv(p)); }

// Integer intrinsics.
inline int __popc(unsigned int x) { return __builtin_popcount(x); }
inline int __popcll(unsigned long long x) { return __builtin_popcountll(x); }
// The builtin is undefined for 0, hence the separate case. A negative x has its top bit set and
// gives 0.
inline int __clz(int x) { return x == 0 ? 32 : __builtin_clz(unsigned(x)); }
inline int __clzll(long long x) { return x == 0 ? 64 : __builtin_clzll((unsigned long long)x); }
// Positions count from 1, and 0 means that no bit is set: x = 8 gives 4.
inline int __ffs(int x) { return __builtin_ffs(x); }
inline int __ffsll(long long x) { return __builtin_ffsll(x); }
inline unsigned int __brev(unsigned int x) {
    unsigned int r = 0;
    // All 32 rounds must run even once x has become 0, because the remaining shifts move the
    // collected bits to their mirrored places: x = 1 ends as 0x80000000.
    for (int i = 0; i < 32; ++i, x >>= 1) r = (r << 1) | (x & 1u);
    return r;
}
inline unsigned long long __brevll(unsigned long long x) {
    // The halves swap places as well as being reversed: the reversed low word becomes the high
    // word.
    return (static_cast<unsigned long long>(__brev(unsigned(x))) << 32) | __brev(unsigned(x >> 32));
}
// The shift pair sign-extends the low 24 bits and drops the top 8, so 0x00ffffff counts as -1.
inline int __mul24(int a, int b) { return ((a << 8) >> 8) * ((b << 8) >> 8); }
inline unsigned int __umul24(unsigned int a, unsigned int b) {
    // The top 8 bits of each operand are ignored, and the product keeps its low 32 bits.
    return (a & 0xffffffu) * (b & 0xffffffu);
}
// The product is formed in 64 bits, and the arithmetic shift keeps its sign: -1 times 1 gives -1,
// while __umulhi gives 0 for the same bit patterns.
inline int __mulhi(int a, int b) { return int((static_cast<long long>(a) * b) >> 32); }
inline unsigned int __umulhi(unsigned int a, unsigned int b) {
    return unsigned((static_cast<unsigned long long>(a) * b) >> 32);
}
inline long long __mul64hi(long long a, long long b) {
    // The full product needs 128 bits, for which __int128, a GCC and Clang extension, is used.
    return static_cast<long long>((static_cast<__int128>(a) * b) >> 64);
}
inline unsigned long long __umul64hi(unsigned long long a, unsigned long long b) {
    return static_cast<unsigned long long>((static_cast<unsigned __int128>(a) * b) >> 64);
}
// The sum is taken in 64 bits so that it cannot overflow. The shift rounds towards negative
// infinity: -3 and 0 give -2, and __rhadd gives -1 for them.
inline int __hadd(int a, int b) { return int((static_cast<long long>(a) + b) >> 1); }
inline int __rhadd(int a, int b) { return int((static_cast<long long>(a) + b + 1) >> 1); }
inline unsigned int __uhadd(unsigned int a, unsigned int b) {
    return unsigned((static_cast<unsigned long long>(a) + b) >> 1);
}
inline unsigned int __urhadd(unsigned int a, unsigned int b) {
    return unsigned((static_cast<unsigned long long>(a) + b + 1) >> 1);
}
inline unsigned int __sad(int a, int b, unsigned int c) {
    // The difference is taken in 64 bits because it can exceed int: INT_MAX and INT_MIN are
    // 4294967295 apart, which still fits unsigned. Adding c wraps modulo 2^32.
    return c + unsigned(a > b ? static_cast<long long>(a) - b : static_cast<long long>(b) - a);
}
inline unsigned int __usad(unsigned int a, unsigned int b, unsigned int c) {
    // Subtracting the smaller from the larger keeps the unsigned difference from wrapping.
    return c + (a > b ? a - b : b - a);
}
inline unsigned int __byte_perm(unsigned int x, unsigned int y, unsigned int s) {
    // Numbers the source bytes 0 to 3 from x and 4 to 7 from y, lowest byte first.
    unsigned long long both = (static_cast<unsigned long long>(y) << 32) | x;
    unsigned int r = 0;
    for (int i = 0; i < 4; ++i) {
        // Each 4-bit group of s picks one result byte, and its top bit is ignored. With x =
        // 0x33221100, y = 0x77665544 and s = 0x0246 the groups 6, 4, 2, 0 give 0x00224466.
        unsigned int sel = (s >> (4 * i)) & 7u;
        r |= unsigned((both >> (8 * sel)) & 0xffu) << (8 * i);
    }
    return r;
}

// min and max of device code, over mixed arithmetic types by the usual
// arithmetic conversions; floating-point ones ignore a NaN operand as
// fmin and fmax do.
template <typename A, typename B,
          typename = std::enable_if_t<std::is_arithmetic<A>::value && std::is_arithmetic<B>::value>>
inline std::common_type_t<A, B> min(A a, B b) {
    using C = std::common_type_t<A, B>;
    // Integers are compared after conversion to the common type, so signed and unsigned mix as in
    // plain C++: min(-1, 1u) is 1u, because -1 becomes 4294967295.
    if constexpr (std::is_floating_point<C>::value)
        return std::fmin(C(a), C(b));
    else
        return C(b) < C(a) ? C(b) : C(a);
}
template <typename A, typename B,
          typename = std::enable_if_t<std::is_arithmetic<A>::value && std::is_arithmetic<B>::value>>
inline std::common_type_t<A, B> max(A a, B b) {
    using C = std::common_type_t<A, B>;
    // The same conversion makes max(-1, 1u) equal to 4294967295u.
    if constexpr (std::is_floating_point<C>::value)
        return std::fmax(C(a), C(b));
    else
        return C(a) < C(b) ? C(b) : C(a);
}

#pragma GCC visibility pop
