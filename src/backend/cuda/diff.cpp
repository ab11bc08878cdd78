// The host side of the CUDA differences.
#include <diff.hpp>

#include <generator_shapes.hpp>
#include <kernel/diff.hpp>

namespace cuda {

namespace {

// The dimension is a template argument because kernel::diff takes it as one, ahead of isDiff2 and
// so in the reverse of the order here.
template <typename T, bool isDiff2, int dim>
void launchAlong(Array<T> &out, const Array<T> &in) {
    const CParam<T> inParam = in;
    kernel::diff<T, dim, isDiff2>(out, inParam, static_cast<int>(in.dims().ndims()));
}

}  // namespace

// Shared body of diff1 and diff2, which differ only in isDiff2; the flag sets both the output's
// shape and the kernel instance.
template <typename T, bool isDiff2>
Array<T> diff(const Array<T> &in, const int dim) {
    Array<T> out = emptyArray<T>(common::differenceDims(in.dims(), dim, isDiff2));
    // Turns the run-time dim into a compile-time one, so dim must be 0 to 3: dim 2, for example,
    // runs launchAlong<T, isDiff2, 2>.
    switch (dim) {
        case 0:
            launchAlong<T, isDiff2, 0>(out, in);
            break;
        case 1:
            launchAlong<T, isDiff2, 1>(out, in);
            break;
        case 2:
            launchAlong<T, isDiff2, 2>(out, in);
            break;
        case 3:
            launchAlong<T, isDiff2, 3>(out, in);
            break;
    }
    return out;
}

template <typename T>
Array<T> diff1(const Array<T> &in, int dim) {
    return diff<T, false>(in, dim);
}

template <typename T>
Array<T> diff2(const Array<T> &in, int dim) {
    return diff<T, true>(in, dim);
}

#define QL_INSTANTIATE(T)                              \
    template Array<T> diff1<T>(const Array<T> &, int); \
    template Array<T> diff2<T>(const Array<T> &, int);
QL_CUDA_TYPES(QL_INSTANTIATE)
#undef QL_INSTANTIATE

}  // namespace cuda
