// The set steps of the CUDA backend (declared in set.hpp): host code that
// runs thrust through the launch check, so it is compiled as device code
// (.cu) in the toolkit build.
#include <array/set.hpp>
#include <tables/instances.hpp>

#include <kernel/array/set_ops.hpp>
#include <kernel/thrust_run.hpp>
#include <array/sort_types.hpp>
#include <types.hpp>

#include <algorithm>

namespace cuda {
namespace kernel {

namespace {

// A new column of capacity(na, nb) values, cut to the count that step writes.
template <typename T, typename Capacity, typename Step>
Array<T> combine(const Array<T> &a, const Array<T> &b, Capacity capacity, Step step) {
    Array<T> out = emptyArray<T>(ql::dim4(capacity(a.elements(), b.elements()), 1, 1, 1));
    if (out.elements() == 0) return out;
    const T *pa = a.get(), *pb = b.get();
    T *po = out.get();
    size_t count = 0;
    runThrust(
        [&](cudaStream_t stream) { count = step(pa, a.elements(), pb, b.elements(), po, stream); });
    out.setDataDims(ql::dim4(static_cast<dim_t>(count), 1, 1, 1));
    return out;
}

}  // namespace

template <typename T>
dim_t uniqueInPlace(Array<T> &values) {
    T *pointer = values.get();
    size_t count = 0;
    runThrust(
        [&](cudaStream_t stream) { count = uniqueRaw<T>(pointer, values.elements(), stream); });
    return static_cast<dim_t>(count);
}

template <typename T>
Array<T> unionOfSets(const Array<T> &a, const Array<T> &b) {
    return combine(
        a, b, [](dim_t na, dim_t nb) { return na + nb; }, unionRaw<T>);
}

template <typename T>
Array<T> intersectionOfSets(const Array<T> &a, const Array<T> &b) {
    return combine(
        a, b, [](dim_t na, dim_t nb) { return std::max(na, nb); }, intersectRaw<T>);
}

QL_INSTANCES(uniqueInPlace, QL_SORT_TYPES)
QL_INSTANCES(unionOfSets, QL_SORT_TYPES)
QL_INSTANCES(intersectionOfSets, QL_SORT_TYPES)

}  // namespace kernel
}  // namespace cuda
