// The host side of the CUDA random arrays.
#include <random.hpp>

#include <kernel/random.hpp>

#include <generators_types.hpp>

namespace cuda {

namespace {

// The states exist and match the device's seed before the output does.
template <typename T, typename Launch>
Array<T> randomArray(const ql::dim4 &dims, Launch &&launch) {
    kernel::getCurandState();
    Array<T> out = emptyArray<T>(dims);
    launch(out.get(), static_cast<unsigned long long>(out.dims().elements()));
    return out;
}

}  // namespace

template <typename T>
Array<T> randu(const ql::dim4 &dims) {
    return randomArray<T>(dims, kernel::randu<T>);
}

template <typename T>
Array<T> randn(const ql::dim4 &dims) {
    return randomArray<T>(dims, kernel::randn<T>);
}

unsigned long long getSeed() { return kernel::getSeed(); }

void setSeed(unsigned long long seed) { kernel::setSeed(seed); }

#define QL_INSTANTIATE(T) template Array<T> randu<T>(const ql::dim4 &);
QL_CUDA_TYPES(QL_INSTANTIATE)
#undef QL_INSTANTIATE

#define QL_INSTANTIATE(D) template Array<TypeOf<D>> randn<TypeOf<D>>(const ql::dim4 &);
QL_NORMAL_TYPES(QL_INSTANTIATE)
#undef QL_INSTANTIATE

}  // namespace cuda
