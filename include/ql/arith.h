/* Element-wise entry points of the function interface: arithmetic,
   comparison, logic, bitwise and mathematical functions, complex numbers and
   their parts, classification, and type conversion.

   Every call only builds a lazy expression: the result handle holds a node
   over its operands' expressions, and the fused kernel that computes it runs
   when its values are first needed. The caller owns every returned handle
   and releases it with ql_release_array.

   Two-operand functions take the batch flag: without it both operands must
   have equal dims; with it every extent must be equal or 1 on either side,
   and an extent of 1 is repeated along the other operand's extent (an empty
   extent against an extent of 1 gives the empty extent). The
   operands are converted to one promoted type, the first rule that matches:
   equal types keep their type; c64 with anything, or c32 with f64, gives c64;
   c32 gives c32; f64 gives f64; f32 gives f32; then the first of u64, s64,
   u32, s32, u16, s16, u8 that occurs; b8 with b8 gives b8. So u16 with s16
   gives u16 (not a wider signed type), and b8 arithmetic is 8-bit integer
   arithmetic (1 + 1 is 2), not logic. Integer arithmetic wraps; integer
   powers are exact (a negative exponent gives 1 for 1, +-1 for -1, else 0).
   Complex values are ordered by magnitude, and are true when either part is
   non-zero. */
#ifndef QL_ARITH_H
#define QL_ARITH_H

#include <ql/defines.h>

#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Arithmetic: the operands are converted to their promoted type (see the type
   rule below) and the result has that type. */

/* lhs + rhs, element by element, in the promoted type; dims that do not match (see batch) give
   QL_ERR_INVALID_SIZE. */
QL_API ql_err ql_add(ql_array *out, const ql_array lhs, const ql_array rhs, const bool batch);
/* lhs - rhs, element by element, in the promoted type; dims that do not match (see batch) give
   QL_ERR_INVALID_SIZE. */
QL_API ql_err ql_sub(ql_array *out, const ql_array lhs, const ql_array rhs, const bool batch);
/* lhs * rhs, element by element, in the promoted type; dims that do not match (see batch) give
   QL_ERR_INVALID_SIZE. */
QL_API ql_err ql_mul(ql_array *out, const ql_array lhs, const ql_array rhs, const bool batch);
/* lhs / rhs (integer division truncates toward zero), element by element, in the promoted type;
   dims that do not match (see batch) give QL_ERR_INVALID_SIZE. */
QL_API ql_err ql_div(ql_array *out, const ql_array lhs, const ql_array rhs, const bool batch);
/* The smaller of lhs and rhs, element by element, in the promoted type; dims that do not match
   (see batch) give QL_ERR_INVALID_SIZE. Floating elements follow C's fmin: a NaN beside a number
   gives the number, NaN only where both are NaN. Complex elements compare by magnitude, equal
   magnitudes giving rhs. */
QL_API ql_err ql_minof(ql_array *out, const ql_array lhs, const ql_array rhs, const bool batch);
/* The larger of lhs and rhs, element by element, in the promoted type; dims that do not match
   (see batch) give QL_ERR_INVALID_SIZE. Floating elements follow C's fmax: a NaN beside a number
   gives the number, NaN only where both are NaN. Complex elements compare by magnitude, equal
   magnitudes giving rhs. */
QL_API ql_err ql_maxof(ql_array *out, const ql_array lhs, const ql_array rhs, const bool batch);

/* Real operands only (complex is refused with 204; ql_pow refuses it with
   301). For floating operands ql_rem is C's remainder() (the quotient rounded
   to nearest, so the result may be negative for positive operands) and ql_mod
   is C's fmod() (the sign of the dividend); for integers both are C's %
   (truncating), with a zero divisor leaving the dividend. */

/* remainder(lhs, rhs) for floating operands, lhs % rhs for integers; complex operands give
   QL_ERR_UNSUPPORTED_TYPE, dims that do not match (see batch) give QL_ERR_INVALID_SIZE. */
QL_API ql_err ql_rem(ql_array *out, const ql_array lhs, const ql_array rhs, const bool batch);
/* fmod(lhs, rhs) for floating operands (the sign of lhs), lhs % rhs for integers; complex
   operands give QL_ERR_UNSUPPORTED_TYPE, dims that do not match (see batch) give
   QL_ERR_INVALID_SIZE. */
QL_API ql_err ql_mod(ql_array *out, const ql_array lhs, const ql_array rhs, const bool batch);
/* lhs to the power rhs in the promoted type (exact for integers); complex operands give
   QL_ERR_NOT_SUPPORTED, dims that do not match (see batch) give QL_ERR_INVALID_SIZE. */
QL_API ql_err ql_pow(ql_array *out, const ql_array lhs, const ql_array rhs, const bool batch);

/* x to the power 1 / n, with the degree n on the left and the value x on the
   right; the reciprocal is formed in floating point. */
QL_API ql_err ql_root(ql_array *out, const ql_array lhs, const ql_array rhs, const bool batch);

/* Floating operands only after promotion (else 301). */

/* The angle of the point (rhs, lhs), atan2(lhs, rhs), in radians; a promoted type other than f32
   and f64 gives QL_ERR_NOT_SUPPORTED, dims that do not match (see batch) give
   QL_ERR_INVALID_SIZE. */
QL_API ql_err ql_atan2(ql_array *out, const ql_array lhs, const ql_array rhs, const bool batch);
/* sqrt(lhs^2 + rhs^2) without undue overflow; a promoted type other than f32 and f64 gives
   QL_ERR_NOT_SUPPORTED, dims that do not match (see batch) give QL_ERR_INVALID_SIZE. */
QL_API ql_err ql_hypot(ql_array *out, const ql_array lhs, const ql_array rhs, const bool batch);

/* b8 and integer operands only after promotion (else 204). Shift counts below
   0 or of at least the width of the promoted type give 0, or for a right shift
   of a negative signed value -1. */

/* Bitwise and of lhs and rhs; floating or complex operands give QL_ERR_UNSUPPORTED_TYPE, dims
   that do not match (see batch) give QL_ERR_INVALID_SIZE. */
QL_API ql_err ql_bitand(ql_array *out, const ql_array lhs, const ql_array rhs, const bool batch);
/* Bitwise or of lhs and rhs; floating or complex operands give QL_ERR_UNSUPPORTED_TYPE, dims
   that do not match (see batch) give QL_ERR_INVALID_SIZE. */
QL_API ql_err ql_bitor(ql_array *out, const ql_array lhs, const ql_array rhs, const bool batch);
/* Bitwise exclusive or of lhs and rhs; floating or complex operands give
   QL_ERR_UNSUPPORTED_TYPE, dims that do not match (see batch) give QL_ERR_INVALID_SIZE. */
QL_API ql_err ql_bitxor(ql_array *out, const ql_array lhs, const ql_array rhs, const bool batch);
/* lhs shifted left by rhs bits; floating or complex operands give QL_ERR_UNSUPPORTED_TYPE, dims
   that do not match (see batch) give QL_ERR_INVALID_SIZE. */
QL_API ql_err ql_bitshiftl(ql_array *out, const ql_array lhs, const ql_array rhs, const bool batch);
/* lhs shifted right by rhs bits (arithmetic for signed types); floating or complex operands give
   QL_ERR_UNSUPPORTED_TYPE, dims that do not match (see batch) give QL_ERR_INVALID_SIZE. */
QL_API ql_err ql_bitshiftr(ql_array *out, const ql_array lhs, const ql_array rhs, const bool batch);

/* Comparisons and logical and/or of every type, computed in the promoted type;
   the result is b8 (1 or 0). Complex values are equal when both parts are;
   they are ordered by squared magnitude. */

/* 1 where both lhs and rhs are non-zero, as b8; dims that do not match (see batch) give
   QL_ERR_INVALID_SIZE. */
QL_API ql_err ql_and(ql_array *out, const ql_array lhs, const ql_array rhs, const bool batch);
/* 1 where lhs or rhs is non-zero, as b8; dims that do not match (see batch) give
   QL_ERR_INVALID_SIZE. */
QL_API ql_err ql_or(ql_array *out, const ql_array lhs, const ql_array rhs, const bool batch);
/* 1 where lhs equals rhs, as b8; dims that do not match (see batch) give QL_ERR_INVALID_SIZE. */
QL_API ql_err ql_eq(ql_array *out, const ql_array lhs, const ql_array rhs, const bool batch);
/* 1 where lhs differs from rhs, as b8; dims that do not match (see batch) give
   QL_ERR_INVALID_SIZE. */
QL_API ql_err ql_neq(ql_array *out, const ql_array lhs, const ql_array rhs, const bool batch);
/* 1 where lhs is less than rhs, as b8; dims that do not match (see batch) give
   QL_ERR_INVALID_SIZE. */
QL_API ql_err ql_lt(ql_array *out, const ql_array lhs, const ql_array rhs, const bool batch);
/* 1 where lhs is less than or equal to rhs, as b8; dims that do not match (see batch) give
   QL_ERR_INVALID_SIZE. */
QL_API ql_err ql_le(ql_array *out, const ql_array lhs, const ql_array rhs, const bool batch);
/* 1 where lhs is greater than rhs, as b8; dims that do not match (see batch) give
   QL_ERR_INVALID_SIZE. */
QL_API ql_err ql_gt(ql_array *out, const ql_array lhs, const ql_array rhs, const bool batch);
/* 1 where lhs is greater than or equal to rhs, as b8; dims that do not match (see batch) give
   QL_ERR_INVALID_SIZE. */
QL_API ql_err ql_ge(ql_array *out, const ql_array lhs, const ql_array rhs, const bool batch);

/* Mathematical functions of a real operand (complex is refused with 202). The
   result is f64 for an f64 operand and f32 for every other real type, b8 and
   the 64-bit integers included. */

/* The sine (radians) of every element of a real in (f64 stays f64, every other type gives f32);
   a complex in gives QL_ERR_INVALID_ARGUMENT. */
QL_API ql_err ql_sin(ql_array *out, const ql_array in);
/* The cosine (radians) of every element of a real in (f64 stays f64, every other type gives
   f32); a complex in gives QL_ERR_INVALID_ARGUMENT. */
QL_API ql_err ql_cos(ql_array *out, const ql_array in);
/* The tangent (radians) of every element of a real in (f64 stays f64, every other type gives
   f32); a complex in gives QL_ERR_INVALID_ARGUMENT. */
QL_API ql_err ql_tan(ql_array *out, const ql_array in);
/* The arc sine (NaN outside -1 to 1) of every element of a real in (f64 stays f64, every other
   type gives f32); a complex in gives QL_ERR_INVALID_ARGUMENT. */
QL_API ql_err ql_asin(ql_array *out, const ql_array in);
/* The arc cosine (NaN outside -1 to 1) of every element of a real in (f64 stays f64, every other
   type gives f32); a complex in gives QL_ERR_INVALID_ARGUMENT. */
QL_API ql_err ql_acos(ql_array *out, const ql_array in);
/* The arc tangent of every element of a real in (f64 stays f64, every other type gives f32); a
   complex in gives QL_ERR_INVALID_ARGUMENT. */
QL_API ql_err ql_atan(ql_array *out, const ql_array in);
/* The hyperbolic sine of every element of a real in (f64 stays f64, every other type gives f32);
   a complex in gives QL_ERR_INVALID_ARGUMENT. */
QL_API ql_err ql_sinh(ql_array *out, const ql_array in);
/* The hyperbolic cosine of every element of a real in (f64 stays f64, every other type gives
   f32); a complex in gives QL_ERR_INVALID_ARGUMENT. */
QL_API ql_err ql_cosh(ql_array *out, const ql_array in);
/* The hyperbolic tangent of every element of a real in (f64 stays f64, every other type gives
   f32); a complex in gives QL_ERR_INVALID_ARGUMENT. */
QL_API ql_err ql_tanh(ql_array *out, const ql_array in);
/* The inverse hyperbolic sine of every element of a real in (f64 stays f64, every other type
   gives f32); a complex in gives QL_ERR_INVALID_ARGUMENT. */
QL_API ql_err ql_asinh(ql_array *out, const ql_array in);
/* The inverse hyperbolic cosine (NaN below 1) of every element of a real in (f64 stays f64,
   every other type gives f32); a complex in gives QL_ERR_INVALID_ARGUMENT. */
QL_API ql_err ql_acosh(ql_array *out, const ql_array in);
/* The inverse hyperbolic tangent (NaN outside -1 to 1) of every element of a real in (f64 stays
   f64, every other type gives f32); a complex in gives QL_ERR_INVALID_ARGUMENT. */
QL_API ql_err ql_atanh(ql_array *out, const ql_array in);
/* exp(x) - 1, exact for small x, of every element of a real in (f64 stays f64, every other type
   gives f32); a complex in gives QL_ERR_INVALID_ARGUMENT. */
QL_API ql_err ql_expm1(ql_array *out, const ql_array in);
/* The error function of every element of a real in (f64 stays f64, every other type gives f32);
   a complex in gives QL_ERR_INVALID_ARGUMENT. */
QL_API ql_err ql_erf(ql_array *out, const ql_array in);
/* The complementary error function, 1 - erf(x), of every element of a real in (f64 stays f64,
   every other type gives f32); a complex in gives QL_ERR_INVALID_ARGUMENT. */
QL_API ql_err ql_erfc(ql_array *out, const ql_array in);
/* The natural logarithm of every element of a real in (f64 stays f64, every other type gives
   f32); a complex in gives QL_ERR_INVALID_ARGUMENT. */
QL_API ql_err ql_log(ql_array *out, const ql_array in);
/* The base-10 logarithm of every element of a real in (f64 stays f64, every other type gives
   f32); a complex in gives QL_ERR_INVALID_ARGUMENT. */
QL_API ql_err ql_log10(ql_array *out, const ql_array in);
/* log(1 + x), exact for small x, of every element of a real in (f64 stays f64, every other type
   gives f32); a complex in gives QL_ERR_INVALID_ARGUMENT. */
QL_API ql_err ql_log1p(ql_array *out, const ql_array in);
/* The base-2 logarithm of every element of a real in (f64 stays f64, every other type gives
   f32); a complex in gives QL_ERR_INVALID_ARGUMENT. */
QL_API ql_err ql_log2(ql_array *out, const ql_array in);
/* The square root (NaN for negative values) of every element of a real in (f64 stays f64, every
   other type gives f32); a complex in gives QL_ERR_INVALID_ARGUMENT. */
QL_API ql_err ql_sqrt(ql_array *out, const ql_array in);
/* The cube root of every element of a real in (f64 stays f64, every other type gives f32); a
   complex in gives QL_ERR_INVALID_ARGUMENT. */
QL_API ql_err ql_cbrt(ql_array *out, const ql_array in);
/* The largest integral value not above the element of every element of a real in (f64 stays f64,
   every other type gives f32); a complex in gives QL_ERR_INVALID_ARGUMENT. */
QL_API ql_err ql_floor(ql_array *out, const ql_array in);
/* The smallest integral value not below the element of every element of a real in (f64 stays
   f64, every other type gives f32); a complex in gives QL_ERR_INVALID_ARGUMENT. */
QL_API ql_err ql_ceil(ql_array *out, const ql_array in);
/* Rounds halves away from zero (2.5 to 3, -2.5 to -3), not to even. */
QL_API ql_err ql_round(ql_array *out, const ql_array in);
/* The integral part (rounded toward zero) of every element of a real in (f64 stays f64, every
   other type gives f32); a complex in gives QL_ERR_INVALID_ARGUMENT. */
QL_API ql_err ql_trunc(ql_array *out, const ql_array in);
/* 1 where the sign bit of an element of a real in is set and 0 where it is
   not (f64 stays f64, every other type gives f32); a complex in gives
   QL_ERR_INVALID_ARGUMENT. A sign-bit test, not the -1/0/1 sign function:
   -0 and a NaN with the sign bit give 1 like the negative values; +0, the
   positive values and a NaN without the sign bit give 0. */
QL_API ql_err ql_sign(ql_array *out, const ql_array in);
/* The gamma function of every element of a real in (f64 stays f64, every other type gives f32);
   a complex in gives QL_ERR_INVALID_ARGUMENT. As C's tgamma: NaN at the negative integers, +Inf
   at +0 and -Inf at -0. */
QL_API ql_err ql_tgamma(ql_array *out, const ql_array in);
/* The natural logarithm of the magnitude of the gamma function of every element of a real in
   (f64 stays f64, every other type gives f32); a complex in gives QL_ERR_INVALID_ARGUMENT. */
QL_API ql_err ql_lgamma(ql_array *out, const ql_array in);
/* The logistic function 1 / (1 + exp(-x)) of every element of a real in (f64 stays f64, every
   other type gives f32); a complex in gives QL_ERR_INVALID_ARGUMENT. */
QL_API ql_err ql_sigmoid(ql_array *out, const ql_array in);

/* Classification of every type into b8; a complex element is zero when both
   parts are, infinite or NaN when either part is. */

/* 1 where the element is zero, as b8; every element type. */
QL_API ql_err ql_iszero(ql_array *out, const ql_array in);
/* 1 where the element is infinite (positive or negative), as b8; every element type, 0
   throughout for integers and b8. */
QL_API ql_err ql_isinf(ql_array *out, const ql_array in);
/* 1 where the element is NaN, as b8; every element type, 0 throughout for integers and b8. */
QL_API ql_err ql_isnan(ql_array *out, const ql_array in);

/* The exponential, also of complex operands (c32 and c64 keep their type). A complex operand
   gives C's cexp at the edges of the range: a zero imaginary part is kept (exp(x) + 0i, also for
   an infinite or NaN x), -inf with an infinite or NaN imaginary part gives 0, and +inf with one
   gives +inf and NaN. */
QL_API ql_err ql_exp(ql_array *out, const ql_array in);

/* The phase angle atan2(imag, real): f32 for c32, f64 for c64. A real operand
   x gives atan2(0, x) in its own type, as C's carg(x + 0i): 0 for x >= 0, pi
   for x < 0 and for -0, NaN for NaN; integer types hold pi truncated (3 for
   a negative element), b8 and the unsigned types only zeros. */
QL_API ql_err ql_arg(ql_array *out, const ql_array in);

/* The gamma function of the operand plus one. */
QL_API ql_err ql_factorial(ql_array *out, const ql_array in);

/* Logical negation: 1 where the element equals zero, as b8. */
QL_API ql_err ql_not(ql_array *out, const ql_array in);

/* 2 to the power of the operand, in the operand's type. */
QL_API ql_err ql_pow2(ql_array *out, const ql_array in);

/* Complex numbers: ql_cplx2 takes the real parts on the left and the imaginary
   parts on the right (real operands; c32 unless one is f64); ql_cplx makes an
   f32 or f64 array complex with zero imaginary parts. */

/* The complex array lhs + rhs i (c64 when either operand is f64, else c32); a complex operand
   gives QL_ERR_INVALID_ARGUMENT, dims that do not match (see batch) give QL_ERR_INVALID_SIZE. */
QL_API ql_err ql_cplx2(ql_array *out, const ql_array lhs, const ql_array rhs, const bool batch);
/* in (f32 or f64) as the real parts of a c32 (c64) array with zero imaginary parts; a complex in
   gives QL_ERR_INVALID_ARGUMENT, any other type QL_ERR_UNSUPPORTED_TYPE. */
QL_API ql_err ql_cplx(ql_array *out, const ql_array in);

/* Parts of complex arrays; a real operand gives itself (ql_real, ql_conjg) or
   zeros of its type (ql_imag). ql_abs gives the magnitude, f32 for every type
   but f64 and c64, which give f64. */

/* The real parts of a c32 (c64) array as f32 (f64); a real in gives a second handle sharing its
   data. Every type. */
QL_API ql_err ql_real(ql_array *out, const ql_array in);
/* The imaginary parts of a c32 (c64) array as f32 (f64); a real in gives zeros of its own type.
   Every type. */
QL_API ql_err ql_imag(ql_array *out, const ql_array in);
/* The complex conjugate of a c32 or c64 array; a real in gives a second handle sharing its data.
   Every type. */
QL_API ql_err ql_conjg(ql_array *out, const ql_array in);
/* The magnitude of every element: f64 for f64 and c64, f32 for every other type (integers and b8
   are read as f32 first). */
QL_API ql_err ql_abs(ql_array *out, const ql_array in);

/* in converted to type, lazily; the same type gives a second handle sharing
   the data. A complex array is not converted to a real type (204): take its
   real or imaginary part or magnitude. */
QL_API ql_err ql_cast(ql_array *out, const ql_array in, const ql_dtype type);

#ifdef __cplusplus
}
#endif

#endif
