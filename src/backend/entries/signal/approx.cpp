// One- and two-dimensional interpolation, written once for both backends.
#include <signal/approx.hpp>
#include <tables/instances.hpp>

#include <core/err_common.hpp>
#include <tables/type_table.hpp>

namespace QL_BACKEND {

// Interpolates along dimension 0. The length comes from pos and the other dimensions from in: 100
// x 4 values at 25 positions give 25 x 4.
template <typename Ty, typename Tp>
Array<Ty> approx1(const Array<Ty> &in, const Array<Tp> &pos, ql_interp_type method, float offGrid) {
    // clang-format off
    QL_ARG_ASSERT(3, (method == QL_INTERP_LINEAR || method == QL_INTERP_NEAREST));
    // clang-format on
    const ql::dim4 id = in.dims(), pd = pos.dims();
    Array<Ty> out = emptyArray<Ty>(ql::dim4(pd[0], id[1], id[2], id[3]));
    const InParam<Ty> inParam = in;
    const InParam<Tp> posParam = pos;
    // The assertion above leaves two methods, so one flag tells them apart: true is linear, false
    // is nearest. A third method would need more than this flag.
    kernel::approx1<Ty, Tp>(out, inParam, posParam, method == QL_INTERP_LINEAR, offGrid);
    return out;
}

template <typename Ty, typename Tp>
Array<Ty> approx2(const Array<Ty> &in, const Array<Tp> &pos0, const Array<Tp> &pos1,
                  ql_interp_type method, float offGrid) {
    // clang-format off
    QL_ARG_ASSERT(3, (method == QL_INTERP_LINEAR || method == QL_INTERP_NEAREST));
    // clang-format on
    const ql::dim4 id = in.dims(), pd = pos0.dims();
    // The plane is sized by pos0 alone and the batch dimensions by in: a 100 x 80 x 3 input at 20
    // x 10 positions gives 20 x 10 x 3.
    Array<Ty> out = emptyArray<Ty>(ql::dim4(pd[0], pd[1], id[2], id[3]));
    const InParam<Ty> inParam = in;
    const InParam<Tp> p0 = pos0;
    const InParam<Tp> p1 = pos1;
    kernel::approx2<Ty, Tp>(out, inParam, p0, p1, method == QL_INTERP_LINEAR, offGrid);
    return out;
}

QL_APPROX_INSTANCES(approx1)
QL_APPROX_INSTANCES(approx2)

}  // namespace QL_BACKEND
