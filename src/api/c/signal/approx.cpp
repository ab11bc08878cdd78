// The interpolation entry points ql_approx1 and ql_approx2: the checks of
// types, shapes and method, then the backend's interpolation for the value
// type (positions real, of the same precision).
#include <ql/signal.h>

#include "enum_arg.hpp"
#include "handle.hpp"

#include <signal/approx.hpp>

#include <ql/dim4.hpp>

namespace {

// Interpolates an array at given positions, along one or two dimensions. An entry point checks
// types, shapes and method, then switches on the value type to a small template that unwraps the
// handles, calls the backend and wraps the result. The checks must come first, because the switch
// looks only at the type of in and takes the position type for granted. offGrid goes through to
// the backend unchanged.
template <typename Ty, typename Tp>
ql_array approx1Of(const ql_array in, const ql_array pos, ql_interp_type method, float offGrid) {
    return makeHandle<Ty>(
        detail::approx1<Ty, Tp>(asArray<Ty>(in), asArray<Tp>(pos), method, offGrid));
}

// The two-dimensional counterpart of approx1Of. Both position arrays are read with the one type
// Tp, which ql_approx2 makes sure of beforehand.
template <typename Ty, typename Tp>
ql_array approx2Of(const ql_array in, const ql_array pos0, const ql_array pos1,
                   ql_interp_type method, float offGrid) {
    return makeHandle<Ty>(detail::approx2<Ty, Tp>(asArray<Ty>(in), asArray<Tp>(pos0),
                                                  asArray<Tp>(pos1), method, offGrid));
}

}  // namespace

ql_err ql_approx1(ql_array *out, const ql_array in, const ql_array pos,
                  const ql_interp_type methodArg, const float offGrid) {
    return answer(out, [&]() -> ql_array {
        // Held as an int so that a value outside the enumeration can be compared; it is cast back
        // only after the method check has passed.
        const int method = enumArg(methodArg);
        const common::ArrayInfo &i_info = getInfo(in);
        const common::ArrayInfo &p_info = getInfo(pos);
        const ql::dim4 idims = i_info.dims(), pdims = p_info.dims();
        // clang-format off
        QL_ARG_ASSERT(1, i_info.isFloating());
        QL_ARG_ASSERT(2, p_info.isRealFloating());
        // Together with the next line this ties the precision of the values to that of the
        // positions: c32 with f32 passes, f64 with f32 is refused.
        QL_ARG_ASSERT(1, i_info.isSingle() == p_info.isSingle());
        QL_ARG_ASSERT(1, i_info.isDouble() == p_info.isDouble());
        // Positions are either one column for the whole input or match it in every dimension but
        // the first. For an input of [10 5 1 1], positions of [7 1 1 1] or [7 5 1 1] pass and [7 3
        // 1 1] is refused.
        QL_DIM_ASSERT(2, (pdims[1] == 1 && pdims[2] == 1 && pdims[3] == 1) || (pdims[1] == idims[1] && pdims[2] == idims[2] && pdims[3] == idims[3]));
        QL_ARG_ASSERT(3, (method == QL_INTERP_LINEAR || method == QL_INTERP_NEAREST));
        // clang-format on
        const auto checked = static_cast<ql_interp_type>(method);
        // Each case pairs the value type with the real type of the same precision. The precision
        // checks above make that the actual type of pos.
        switch (i_info.getType()) {
            case f32:
                return approx1Of<float, float>(in, pos, checked, offGrid);
            case f64:
                return approx1Of<double, double>(in, pos, checked, offGrid);
            case c32:
                return approx1Of<detail::cfloat, float>(in, pos, checked, offGrid);
            case c64:
                return approx1Of<detail::cdouble, double>(in, pos, checked, offGrid);
            default:
                QL_TYPE_ERROR_ACCEPTING(1, i_info.getType(), "f32, c32, f64, c64");
        }
    });
}

ql_err ql_approx2(ql_array *out, const ql_array in, const ql_array pos0, const ql_array pos1,
                  const ql_interp_type methodArg, const float offGrid) {
    return answer(out, [&]() -> ql_array {
        const int method = enumArg(methodArg);
        const common::ArrayInfo &i_info = getInfo(in);
        const common::ArrayInfo &p_info = getInfo(pos0);
        const common::ArrayInfo &q_info = getInfo(pos1);
        const ql::dim4 idims = i_info.dims(), pdims = p_info.dims(), qdims = q_info.dims();
        // clang-format off
        QL_ARG_ASSERT(1, i_info.isFloating());
        QL_ARG_ASSERT(2, p_info.isRealFloating());
        QL_ARG_ASSERT(3, q_info.isRealFloating());
        // With both position types equal, the two precision checks that follow need to look at
        // pos0 only.
        QL_ARG_ASSERT(1, p_info.getType() == q_info.getType());
        QL_ARG_ASSERT(1, i_info.isSingle() == p_info.isSingle());
        QL_ARG_ASSERT(1, i_info.isDouble() == p_info.isDouble());
        // pos0 and pos1 are read in pairs, one coordinate each per output element, so their
        // extents must be identical.
        QL_DIM_ASSERT(2, pdims == qdims);
        // The first two extents of the positions are free; the last two are 1 or those of the
        // input. For an input of [8 8 3 1], [5 6 1 1] and [5 6 3 1] pass, [5 6 2 1] does not.
        QL_DIM_ASSERT(2, (pdims[2] == 1 && pdims[3] == 1) || (pdims[2] == idims[2] && pdims[3] == idims[3]));
        QL_ARG_ASSERT(3, (method == QL_INTERP_LINEAR || method == QL_INTERP_NEAREST));
        // clang-format on
        const auto checked = static_cast<ql_interp_type>(method);
        switch (i_info.getType()) {
            case f32:
                return approx2Of<float, float>(in, pos0, pos1, checked, offGrid);
            case f64:
                return approx2Of<double, double>(in, pos0, pos1, checked, offGrid);
            case c32:
                return approx2Of<detail::cfloat, float>(in, pos0, pos1, checked, offGrid);
            case c64:
                return approx2Of<detail::cdouble, double>(in, pos0, pos1, checked, offGrid);
            default:
                QL_TYPE_ERROR_ACCEPTING(1, i_info.getType(), "f32, c32, f64, c64");
        }
    });
}
