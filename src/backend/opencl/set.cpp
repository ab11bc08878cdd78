/*
 * Set operations on vectors, split between device and host. setUnique sorts and compacts a packed
 * copy on the device; union and intersection bring both inputs into that ascending, distinct form,
 * read them back to the host, merge them there and upload the result. The merge relies on both
 * sides following the order that setOrder defines.
 */
#include "set.hpp"

#include "copy.hpp"
#include "kernel/set_ops.hpp"
#include "types.hpp"

#include <sort_ops.hpp>
#include <sort_types.hpp>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <type_traits>
#include <vector>

namespace opencl {

namespace {

// The values of a vector as one packed column, read through its strides.
template <typename T>
Array<T> packedColumn(const Array<T> &in) {
    // The copy is what setUnique sorts and compacts in place, so the caller's array keeps its
    // values.
    Array<T> out = copyArray<T>(in);
    out.setDataDims(ql::dim4(in.elements(), 1, 1, 1));
    return out;
}

// With is_unique the values are taken as they come, so the caller must pass them ascending and
// without repeats; otherwise setUnique is run with its sort.
template <typename T>
std::vector<T> hostValues(const Array<T> &in, bool is_unique) {
    const Array<T> set = is_unique ? packedColumn(in) : setUnique(in, false);
    std::vector<T> out(static_cast<size_t>(set.elements()));
    if (!out.empty()) copyData(out.data(), set);
    return out;
}

// The ascending order of the sets: NaN after every number.
template <typename T>
bool setOrder(const T &a, const T &b) {
    // A plain < would make NaN equivalent to every number and break the ordering the merge needs.
    // Here (1, NaN) is true and (NaN, 1) false, and two NaNs compare equivalent, so they match
    // each other.
    if constexpr (std::is_floating_point<T>::value)
        return std::isnan(b) ? !std::isnan(a) : a < b;
    else
        return a < b;
}

// The merge of two ascending sets on the host (they are small next to the
// sorts that made them); step is std::set_union or std::set_intersection.
template <typename T, typename Step>
Array<T> combine(const Array<T> &first, const Array<T> &second, bool is_unique, Step step) {
    const std::vector<T> a = hostValues(first, is_unique), b = hostValues(second, is_unique);
    std::vector<T> out;
    step(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out), setOrder<T>);
    const ql::dim4 dims(static_cast<dim_t>(out.size()), 1, 1, 1);
    if (out.empty()) return emptyArray<T>(dims);
    return arrayFromHostData<T>(dims, out.data());
}

}  // namespace

// For 3, 1, 3 the sort gives 1, 3, 3 and uniqueInPlace returns 2, which becomes the length. With
// is_sorted the sort is skipped, so equal values must already be neighbours.
template <typename T>
Array<T> setUnique(const Array<T> &in, const bool is_sorted) {
    Array<T> out = packedColumn(in);
    if (out.elements() == 0) return out;
    if (!is_sorted) kernel::sortLine<T>(out, true);
    out.setDataDims(ql::dim4(kernel::uniqueInPlace<T>(out), 1, 1, 1));
    return out;
}

template <typename T>
Array<T> setUnion(const Array<T> &first, const Array<T> &second, const bool is_unique) {
    using It = typename std::vector<T>::const_iterator;
    using Out = std::back_insert_iterator<std::vector<T>>;
    // The template arguments are spelled out to pick one overload of the standard algorithm that
    // can be passed as a function; the comparator type has to match setOrder.
    return combine(first, second, is_unique,
                   std::set_union<It, It, Out, bool (*)(const T &, const T &)>);
}

template <typename T>
Array<T> setIntersect(const Array<T> &first, const Array<T> &second, const bool is_unique) {
    using It = typename std::vector<T>::const_iterator;
    using Out = std::back_insert_iterator<std::vector<T>>;
    return combine(first, second, is_unique,
                   std::set_intersection<It, It, Out, bool (*)(const T &, const T &)>);
}

#define QL_INSTANTIATE(D)                                                                 \
    template Array<TypeOf<D>> setUnique<TypeOf<D>>(const Array<TypeOf<D>> &, const bool); \
    template Array<TypeOf<D>> setUnion<TypeOf<D>>(const Array<TypeOf<D>> &,               \
                                                  const Array<TypeOf<D>> &, const bool);  \
    template Array<TypeOf<D>> setIntersect<TypeOf<D>>(const Array<TypeOf<D>> &,           \
                                                      const Array<TypeOf<D>> &, const bool);
QL_SORT_TYPES(QL_INSTANTIATE)
#undef QL_INSTANTIATE

}  // namespace opencl
