// The random arrays and the seed, written once for both backends.
#include <array/random.hpp>
#include <tables/instances.hpp>

#include <array/generators_types.hpp>
#include <tables/type_table.hpp>

namespace QL_BACKEND {

namespace {

// Uniform and normal arrays share one path: prepareDraw runs first, then the output is allocated
// and filled by the kernel that isRandu picks. The seed is kept by the kernel layer, not here.
template <typename T, bool isRandu>
Array<T> randomArray(const ql::dim4 &dims) {
    kernel::prepareDraw<T>();
    Array<T> out = emptyArray<T>(dims);
    const OutParam<T> param = out;
    // An ordinary if compiles both branches, so kernel::randn must accept every type randu is
    // instantiated for.
    if (isRandu)
        kernel::randu<T>(param);
    else
        kernel::randn<T>(param);
    return out;
}

}  // namespace

template <typename T>
Array<T> randu(const ql::dim4 &dims) {
    return randomArray<T, true>(dims);
}

template <typename T>
Array<T> randn(const ql::dim4 &dims) {
    return randomArray<T, false>(dims);
}

unsigned long long getSeed() { return kernel::getSeed(); }

void setSeed(unsigned long long seed) { kernel::setSeed(seed); }

QL_INSTANCES(randu, QL_TYPE_TABLE)

QL_INSTANCES(randn, QL_NORMAL_TYPES)

}  // namespace QL_BACKEND
