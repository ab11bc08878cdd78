// Host code that runs thrust through the launch check, so it is compiled as
// device code (.cu) in the toolkit build.
#include <set.hpp>

#include <copy.hpp>
#include <kernel/set_ops.hpp>
#include <sort_ops.hpp>
#include <kernel/thrust_run.hpp>
#include <sort_types.hpp>
#include <types.hpp>

#include <algorithm>

namespace cuda {

namespace {

// The values of a vector as one packed column, read through its strides.
template <typename T>
Array<T> packedColumn(const Array<T> &in) {
    Array<T> out = copyArray<T>(in);
    out.setDataDims(ql::dim4(in.elements(), 1, 1, 1));
    return out;
}

// The operands of union and intersection: ascending sets.
template <typename T>
Array<T> operand(const Array<T> &in, bool is_unique) {
    return is_unique ? packedColumn(in) : setUnique(in, false);
}

template <typename T, typename Capacity, typename Step>
Array<T> combine(const Array<T> &first, const Array<T> &second, bool is_unique, Capacity capacity,
                 Step step) {
    const Array<T> a = operand(first, is_unique), b = operand(second, is_unique);
    Array<T> out = emptyArray<T>(ql::dim4(capacity(a.elements(), b.elements()), 1, 1, 1));
    if (out.elements() == 0) return out;
    const T *pa = a.get(), *pb = b.get();
    T *po = out.get();
    size_t count = 0;
    kernel::runThrust(
        [&](cudaStream_t stream) { count = step(pa, a.elements(), pb, b.elements(), po, stream); });
    out.setDataDims(ql::dim4(static_cast<dim_t>(count), 1, 1, 1));
    return out;
}

}  // namespace

template <typename T>
Array<T> setUnique(const Array<T> &in, const bool is_sorted) {
    Array<T> out = packedColumn(in);
    if (out.elements() == 0) return out;
    if (!is_sorted) kernel::sortLine<T>(out, true);
    T *values = out.get();
    size_t count = 0;
    kernel::runThrust(
        [&](cudaStream_t stream) { count = kernel::uniqueRaw<T>(values, out.elements(), stream); });
    out.setDataDims(ql::dim4(static_cast<dim_t>(count), 1, 1, 1));
    return out;
}

template <typename T>
Array<T> setUnion(const Array<T> &first, const Array<T> &second, const bool is_unique) {
    return combine(
        first, second, is_unique, [](dim_t na, dim_t nb) { return na + nb; }, kernel::unionRaw<T>);
}

template <typename T>
Array<T> setIntersect(const Array<T> &first, const Array<T> &second, const bool is_unique) {
    return combine(
        first, second, is_unique, [](dim_t na, dim_t nb) { return std::max(na, nb); },
        kernel::intersectRaw<T>);
}

#define QL_INSTANTIATE(D)                                                                 \
    template Array<TypeOf<D>> setUnique<TypeOf<D>>(const Array<TypeOf<D>> &, const bool); \
    template Array<TypeOf<D>> setUnion<TypeOf<D>>(const Array<TypeOf<D>> &,               \
                                                  const Array<TypeOf<D>> &, const bool);  \
    template Array<TypeOf<D>> setIntersect<TypeOf<D>>(const Array<TypeOf<D>> &,           \
                                                      const Array<TypeOf<D>> &, const bool);
QL_SORT_TYPES(QL_INSTANTIATE)
#undef QL_INSTANTIATE

}  // namespace cuda
