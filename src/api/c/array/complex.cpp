// Complex numbers from real parts, and the parts of complex arrays: real and
// imaginary part, conjugate and magnitude. Real operands pass through where
// the operation leaves them unchanged.
#include "elementwise.hpp"

#include <ql/arith.h>

using detail::Array;

namespace {

// A complex array of part type Tr from the real parts lhs and the imaginary
// parts rhs, both read as Tr (right first).
template <typename Tr>
ql_array cplxOp(const ql_array lhs, const ql_array rhs, const ql::dim4 &odims) {
    using Tc = typename detail::BinaryResult<ql_cplx2_t, Tr>::type;
    const Array<Tr> r = castArray<Tr>(rhs);
    const Array<Tr> l = castArray<Tr>(lhs);
    return makeHandle<Tc>(detail::binaryOp<Tc, Tr, ql_cplx2_t>(l, r, odims));
}

void refuseComplexParts(const ql_dtype type) {
    if (type == c32 || type == c64)
        QL_ERROR("Inputs to cplx2 can not be of complex type", QL_ERR_INVALID_ARGUMENT);
}

// op of a complex operand (c32 or c64), whose type the caller has checked.
template <ql_op_t op>
ql_array complexPart(const ql_array in, const ql_dtype type) {
    const auto part = [&](auto tag) {
        using Tc = typename decltype(tag)::type;
        using To = typename detail::UnaryResult<op, Tc>::type;
        return makeHandle<To>(detail::unaryOp<To, Tc, op>(asArray<Tc>(in)));
    };
    return type == c32 ? part(TypeTag<detail::cfloat>{}) : part(TypeTag<detail::cdouble>{});
}

// The frame of real, imag and conjg: op of a complex operand, real(info) of
// a real one.
template <ql_op_t op, typename Real>
ql_err partOrElse(ql_array *out, const ql_array in, Real &&real) {
    return answer(out, [&] {
        const common::ArrayInfo &info = getInfo(in);
        return info.isComplex() ? complexPart<op>(in, info.getType()) : real(info);
    });
}

}  // namespace

ql_err ql_cplx2(ql_array *out, const ql_array lhs, const ql_array rhs, const bool batch) {
    return answer(out, [&] {
        const ql_dtype type = promoteType(lhs, rhs);
        refuseComplexParts(type);
        const ql::dim4 odims = common::getOutDims(getInfo(lhs).dims(), getInfo(rhs).dims(), batch);
        return type == f64 ? cplxOp<double>(lhs, rhs, odims) : cplxOp<float>(lhs, rhs, odims);
    });
}

// in as the real parts, zeros as the imaginary parts; f32 and f64 only.
ql_err ql_cplx(ql_array *out, const ql_array in) {
    return answer(out, [&] {
        const common::ArrayInfo &info = getInfo(in);
        const ql_dtype type = info.getType();
        refuseComplexParts(type);
        HandleGuard zeros(constantHandle(info, 0.0));
        HandleGuard result(dispatchType<FloatTypes>(type, 0, [&](auto tag) {
            using Tr = typename decltype(tag)::type;
            return cplxOp<Tr>(in, zeros.get(), info.dims());
        }));
        zeros.release();
        return result.take();
    });
}

ql_err ql_real(ql_array *out, const ql_array in) {
    return partOrElse<ql_real_t>(out, in, [&](const common::ArrayInfo &) { return retain(in); });
}

ql_err ql_imag(ql_array *out, const ql_array in) {
    return partOrElse<ql_imag_t>(
        out, in, [](const common::ArrayInfo &info) { return constantHandle(info, 0.0); });
}

ql_err ql_conjg(ql_array *out, const ql_array in) {
    return partOrElse<ql_conj_t>(out, in, [&](const common::ArrayInfo &) { return retain(in); });
}

// The magnitude, in f32 for every type but f64 and c64 (integers and b8 are
// read as f32 first).
ql_err ql_abs(ql_array *out, const ql_array in) {
    return answer(out, [&] {
        const ql_dtype type = getInfo(in).getType();
        switch (workingType(type)) {
            case c32:
            case c64:
                return complexPart<ql_abs_t>(in, type);
            case f64:
                return makeHandle<double>(
                    detail::unaryOp<double, double, ql_abs_t>(castArray<double>(in)));
            default:
                return makeHandle<float>(
                    detail::unaryOp<float, float, ql_abs_t>(castArray<float>(in)));
        }
    });
}
