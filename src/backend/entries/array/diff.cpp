// First and second differences, written once for both backends.
#include <array/diff.hpp>
#include <tables/instances.hpp>

#include <plans/generator_shapes.hpp>
#include <tables/type_table.hpp>

namespace QL_BACKEND {

namespace {

// Both differences run through one helper whose template flag picks the order, so the two entries
// cannot drift apart. It allocates the output from the shared shape rule and launches the kernel
// once with the input's number of dimensions. A line of 5 elements gives 4 first differences or 3
// second ones.
template <typename T, bool isDiff2>
Array<T> difference(const Array<T> &in, const int dim) {
    Array<T> out = emptyArray<T>(common::differenceDims(in.dims(), dim, isDiff2));
    const InParam<T> inParam = in;
    const OutParam<T> outParam = out;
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

QL_INSTANCES(diff1, QL_TYPE_TABLE)
QL_INSTANCES(diff2, QL_TYPE_TABLE)

}  // namespace QL_BACKEND
