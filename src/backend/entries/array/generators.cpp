// The host side of the generators, written once for both backends (compiled
// into each backend library in its namespace, QL_BACKEND): identity, iota,
// range, diagonals and triangles. Each makes its output and hands it to one
// launcher of the backend's kernel/array/generators.hpp.
#include <array/diagonal.hpp>
#include <array/identity.hpp>
#include <array/iota.hpp>
#include <array/range.hpp>
#include <array/triangle.hpp>
#include <tables/instances.hpp>

#include <core/err_common.hpp>

#include <plans/generator_shapes.hpp>
#include <array/generators_types.hpp>
#include <tables/type_table.hpp>

namespace QL_BACKEND {

template <typename T>
Array<T> identity(const ql::dim4 &dims) {
    Array<T> out = emptyArray<T>(dims);
    kernel::identity<T>(out);
    return out;
}

template <typename T>
Array<T> iota(const ql::dim4 &dims, const ql::dim4 &tile_dims) {
    Array<T> out = emptyArray<T>(common::iotaDims(dims, tile_dims));
    kernel::iota<T>(out, dims, tile_dims);
    return out;
}

template <typename T>
Array<T> range(const ql::dim4 &dims, int seq_dim) {
    seq_dim = common::rangeDimension(seq_dim);
    Array<T> out = emptyArray<T>(dims);
    kernel::range<T>(out, seq_dim);
    return out;
}

template <typename T>
Array<T> diagCreate(const Array<T> &in, int num) {
    Array<T> out = emptyArray<T>(common::diagCreateDims(in.dims(), num));
    const InParam<T> inParam = in;
    kernel::diagCreate<T>(out, inParam, num);
    return out;
}

template <typename T>
Array<T> diagExtract(const Array<T> &in, int num) {
    Array<T> out = emptyArray<T>(common::diagExtractDims(in.dims(), num));
    const InParam<T> inParam = in;
    kernel::diagExtract<T>(out, inParam, num);
    return out;
}

template <typename T, bool is_upper, bool is_unit_diag>
Array<T> triangle(const Array<T> &in) {
    Array<T> out = emptyArray<T>(in.dims());
    triangle<T, is_upper, is_unit_diag>(out, in);
    return out;
}

template <typename T, bool is_upper, bool is_unit_diag>
void triangle(Array<T> &out, const Array<T> &in) {
    // Nothing to write; the launch geometry of an empty array's extents,
    // which may be as large as dim_t holds, is never formed.
    if (out.elements() == 0) return;
    const InParam<T> inParam = in;
    kernel::triangle<T, is_upper, is_unit_diag>(out, inParam);
}

QL_INSTANCES(identity, QL_TYPE_TABLE)
QL_INSTANCES(diagCreate, QL_TYPE_TABLE)
QL_INSTANCES(diagExtract, QL_TYPE_TABLE)
// triangle is overloaded (a new array, or into out), so its instances name
// their signatures.
#define QL_INSTANTIATE_TRIANGLE(D, UPPER, UNIT)                                           \
    template Array<TypeOf<D>> triangle<TypeOf<D>, UPPER, UNIT>(const Array<TypeOf<D>> &); \
    template void triangle<TypeOf<D>, UPPER, UNIT>(Array<TypeOf<D>> &, const Array<TypeOf<D>> &);
#define QL_INSTANTIATE_TRIANGLES(D, ...)    \
    QL_INSTANTIATE_TRIANGLE(D, true, true)  \
    QL_INSTANTIATE_TRIANGLE(D, true, false) \
    QL_INSTANTIATE_TRIANGLE(D, false, true) QL_INSTANTIATE_TRIANGLE(D, false, false)
QL_TYPE_TABLE(QL_INSTANTIATE_TRIANGLES)
#undef QL_INSTANTIATE_TRIANGLES
#undef QL_INSTANTIATE_TRIANGLE

#define QL_INSTANTIATE_RAMPS(D)                                                    \
    template Array<TypeOf<D>> iota<TypeOf<D>>(const ql::dim4 &, const ql::dim4 &); \
    template Array<TypeOf<D>> range<TypeOf<D>>(const ql::dim4 &, int);
QL_RAMP_TYPES(QL_INSTANTIATE_RAMPS)
#undef QL_INSTANTIATE_RAMPS

}  // namespace QL_BACKEND
