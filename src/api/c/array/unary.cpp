// The one-operand element-wise entry points: the mathematical functions, the
// classification tests, the exponential, and the functions composed of other
// entry points (arg, factorial, not, pow2). Each adds nodes over its
// operand's expression; nothing is computed here.
#include "elementwise.hpp"

#include <ql/arith.h>

using detail::Array;

namespace {

// The operand read as Ti (a cast node for another type), one node of op.
template <typename To, typename Ti, ql_op_t op>
ql_array applyUnary(const ql_array in) {
    const Array<Ti> a = castArray<Ti>(in);
    return makeHandle<To>(detail::unaryOp<To, Ti, op>(a));
}

// The operation in the operand's working type, f32 or f64.
template <ql_op_t op, typename To32 = float, typename To64 = double>
ql_array applyInWorkingType(const ql_array in, const ql_dtype working) {
    return working == f64 ? applyUnary<To64, double, op>(in) : applyUnary<To32, float, op>(in);
}

template <ql_op_t op>
ql_err ql_unary(ql_array *out, const ql_array in) {
    return answer(out, [&] {
        const common::ArrayInfo &in_info = getInfo(in);
        QL_ARG_ASSERT(1, in_info.isReal());
        return applyInWorkingType<op>(in, workingType(in_info.getType()));
    });
}

// A complex element is zero when both parts are, infinite or NaN when either
// part is: the test of each part, combined by logical and or or.
template <typename Tc, ql_op_t op>
ql_array applyComplexCheck(const ql_array in) {
    using Tr = PartType<Tc>;
    constexpr ql_op_t combine = op == ql_iszero_t ? ql_and_t : ql_or_t;
    const Array<Tc> &a = asArray<Tc>(in);
    const Array<Tr> re = detail::unaryOp<Tr, Tc, ql_real_t>(a);
    const Array<Tr> im = detail::unaryOp<Tr, Tc, ql_imag_t>(a);
    const Array<char> testRe = detail::unaryOp<char, Tr, op>(re);
    const Array<char> testIm = detail::unaryOp<char, Tr, op>(im);
    const ql::dim4 &dims = getInfo(in).dims();
    return makeHandle<char>(detail::binaryOp<char, char, combine>(testRe, testIm, dims));
}

template <ql_op_t op>
ql_err ql_check(ql_array *out, const ql_array in) {
    return answer(out, [&] {
        const ql_dtype working = workingType(getInfo(in).getType());
        switch (working) {
            case c32:
                return applyComplexCheck<detail::cfloat, op>(in);
            case c64:
                return applyComplexCheck<detail::cdouble, op>(in);
            default:
                return applyInWorkingType<op, char, char>(in, working);
        }
    });
}

// exp(x + iy) = exp(x) (cos y + i sin y), one node. A zero imaginary part
// stays an exact zero: composed of the real functions, an infinite exp(x)
// times sin(0) would give NaN there.
template <typename Tc>
ql_array applyComplexExp(const ql_array in) {
    return makeHandle<Tc>(detail::unaryOp<Tc, Tc, ql_exp_t>(asArray<Tc>(in)));
}

// The binary entry point entry over in and a constant of in's dims and type
// holding value, the constant on the left or on the right of in.
enum class ConstantSide { left, right };

ql_array withConstant(ql_err (*entry)(ql_array *, const ql_array, const ql_array, const bool),
                      const ql_array in, const double value, const ConstantSide side) {
    HandleGuard constant(constantHandle(getInfo(in), value));
    HandleGuard result;
    if (side == ConstantSide::left)
        QL_CHECK(entry(result.out(), constant.get(), in, false));
    else
        QL_CHECK(entry(result.out(), in, constant.get(), false));
    constant.release();
    return result.take();
}

// The phase angle of real elements, atan2(0, x), formed in W (f64 for f64,
// f32 for the other real types: only the sign, zero and NaN of x matter)
// and held in T: 0 for x >= 0, pi for x < 0 and for -0, NaN for NaN; an
// integer T keeps pi truncated (3). b8 elements are truth values, never
// negative: every angle is 0, whatever byte (255 from 0 - 1) holds them.
template <typename T, typename W>
ql_array applyRealArg(const ql_array in) {
    const ql::dim4 &dims = getInfo(in).dims();
    if constexpr (std::is_same<T, char>::value)
        return makeHandle<T>(detail::constantArray<T>(dims, 0.0));
    const Array<W> x = castArray<W>(in);
    const Array<W> zero = detail::constantArray<W>(dims, 0.0);
    const Array<W> angle = detail::binaryOp<W, W, ql_atan2_t>(zero, x, dims);
    if constexpr (std::is_same<T, W>::value) {
        return makeHandle<T>(angle);
    } else {
        return makeHandle<T>(detail::castTo<T, W>(angle));
    }
}

}  // namespace

// The entry points of the one-operand rows of the operation table whose entry
// is a unary function or a classification test.
#define QL_UNARY_EXPORT_(NAME, FAMILY, OP) \
    ql_err NAME(ql_array *out, const ql_array in) { return FAMILY<OP>(out, in); }
#define QL_UNARY_ENTRY_unary(NAME, OP) QL_UNARY_EXPORT_(NAME, ql_unary, OP)
#define QL_UNARY_ENTRY_check(NAME, OP) QL_UNARY_EXPORT_(NAME, ql_check, OP)
#define QL_UNARY_ENTRY_binary(NAME, OP)
#define QL_UNARY_ENTRY_floating(NAME, OP)
#define QL_UNARY_ENTRY_own(NAME, OP)
#define QL_UNARY_ROW_(WORD, ID, NODE, TYPES, RESULT, ENTRY, NAME, ...) \
    QL_UNARY_ENTRY_##ENTRY(NAME, ql_##WORD##_t)

QL_OP_TABLE(QL_UNARY_ROW_)

#undef QL_UNARY_ROW_
#undef QL_UNARY_ENTRY_own
#undef QL_UNARY_ENTRY_floating
#undef QL_UNARY_ENTRY_binary
#undef QL_UNARY_ENTRY_check
#undef QL_UNARY_ENTRY_unary
#undef QL_UNARY_EXPORT_

ql_err ql_exp(ql_array *out, const ql_array in) {
    return answer(out, [&] {
        const ql_dtype working = workingType(getInfo(in).getType());
        switch (working) {
            case c32:
                return applyComplexExp<detail::cfloat>(in);
            case c64:
                return applyComplexExp<detail::cdouble>(in);
            default:
                return applyInWorkingType<ql_exp_t>(in, working);
        }
    });
}

// The phase angle atan2(imag, real) of complex elements. A real operand
// gives atan2(0, x) in its own type.
ql_err ql_arg(ql_array *out, const ql_array in) {
    return answer(out, [&] {
        const common::ArrayInfo &info = getInfo(in);
        if (!info.isComplex()) {
            return dispatchType<RealTypes>(info.getType(), 1, [&](auto tag) {
                using T = typename decltype(tag)::type;
                using W = std::conditional_t<std::is_same<T, double>::value, double, float>;
                return applyRealArg<T, W>(in);
            });
        }
        HandleGuard re, im;
        QL_CHECK(ql_real(re.out(), in));
        QL_CHECK(ql_imag(im.out(), in));
        HandleGuard result;
        QL_CHECK(ql_atan2(result.out(), im.get(), re.get(), false));
        re.release();
        im.release();
        return result.take();
    });
}

// The gamma function of 1 + x; the sum is formed in the operand's type.
ql_err ql_factorial(ql_array *out, const ql_array in) {
    return answer(out, [&] {
        // x + 1 in the floating working type: in an integer type it would
        // wrap at the type's maximum.
        HandleGuard x;
        QL_CHECK(ql_cast(x.out(), in, workingType(getInfo(in).getType())));
        HandleGuard sum(withConstant(ql_add, x.get(), 1.0, ConstantSide::left));
        x.release();
        HandleGuard result;
        QL_CHECK(ql_tgamma(result.out(), sum.get()));
        sum.release();
        return result.take();
    });
}

// 1 where the element equals zero.
ql_err ql_not(ql_array *out, const ql_array in) {
    return answer(out, [&] { return withConstant(ql_eq, in, 0.0, ConstantSide::right); });
}

// 2 to the power of the operand, in the operand's type.
ql_err ql_pow2(ql_array *out, const ql_array in) {
    return answer(out, [&] { return withConstant(ql_pow, in, 2.0, ConstantSide::left); });
}
