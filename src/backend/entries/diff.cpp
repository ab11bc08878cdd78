// First and second differences, written once for both backends.
#include <diff.hpp>

#include <plans/generator_shapes.hpp>
#include <tables/type_table.hpp>

namespace QL_BACKEND {

namespace {

// Shared body of diff1 and diff2. The order is a template argument here but reaches the kernel as
// an ordinary one, so both orders use the same kernel::diff<T>.
template <typename T, bool isDiff2>
Array<T> difference(const Array<T> &in, const int dim) {
    Array<T> out = emptyArray<T>(common::differenceDims(in.dims(), dim, isDiff2));
    const InParam<T> inParam = in;
    const OutParam<T> outParam = out;
    // The rank comes from the input, not the output: differencing 5 x 2 once along dim 1 leaves 5
    // x 1, which has a lower rank.
    kernel::diff<T>(outParam, inParam, dim, isDiff2, static_cast<int>(in.dims().ndims()));
    return out;
}

}  // namespace

template <typename T>
Array<T> diff1(const Array<T> &in, const int dim) {
    return difference<T, false>(in, dim);
}

template <typename T>
Array<T> diff2(const Array<T> &in, const int dim) {
    return difference<T, true>(in, dim);
}

// The template bodies are visible only here, so each element type needs these explicit
// instantiations to link.
#define QL_INSTANTIATE_DIFF(D, ...)                                                  \
    template Array<TypeOf<D>> diff1<TypeOf<D>>(const Array<TypeOf<D>> &, const int); \
    template Array<TypeOf<D>> diff2<TypeOf<D>>(const Array<TypeOf<D>> &, const int);
QL_TYPE_TABLE(QL_INSTANTIATE_DIFF)
#undef QL_INSTANTIATE_DIFF

}  // namespace QL_BACKEND
