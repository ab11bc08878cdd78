// The host side of the CUDA differences.
#include <diff.hpp>

#include <err_common.hpp>
#include <kernel/diff.hpp>

namespace cuda {

namespace {

template<typename T, bool isDiff2, int dim>
void launchAlong(Array<T> &out, const Array<T> &in) {
    const CParam<T> inParam = in;
    kernel::diff<T, dim, isDiff2>(out, inParam, static_cast<int>(in.dims().ndims()));
}

}  // namespace

template<typename T, bool isDiff2>
Array<T> diff(const Array<T> &in, const int dim) {
    if (dim < 0 || dim > 3) QL_ERROR("Invalid dimension", QL_ERR_INVALID_ARGUMENT);
    const ql::dim4 idims = in.dims();
    ql::dim4 odims = idims;
    odims[dim] -= isDiff2 ? 2 : 1;
    if (idims.elements() == 0 || odims[dim] <= 0 || odims.elements() == 0)
        QL_ERROR("Elements are 0", QL_ERR_INVALID_SIZE);
    Array<T> out = emptyArray<T>(odims);
    switch (dim) {
        case 0: launchAlong<T, isDiff2, 0>(out, in); break;
        case 1: launchAlong<T, isDiff2, 1>(out, in); break;
        case 2: launchAlong<T, isDiff2, 2>(out, in); break;
        case 3: launchAlong<T, isDiff2, 3>(out, in); break;
    }
    return out;
}

template<typename T>
Array<T> diff1(const Array<T> &in, int dim) {
    return diff<T, false>(in, dim);
}

template<typename T>
Array<T> diff2(const Array<T> &in, int dim) {
    return diff<T, true>(in, dim);
}

#define INSTANTIATE(T)                                       \
    template Array<T> diff1<T>(const Array<T> &, int);       \
    template Array<T> diff2<T>(const Array<T> &, int);
QL_CUDA_TYPES(INSTANTIATE)
#undef INSTANTIATE

}  // namespace cuda
