// The set operations, written once for both backends.
#include <array/set.hpp>
#include <tables/instances.hpp>

#include <contract.hpp>
#include <array/sort_ops.hpp>
#include <array/sort_types.hpp>

namespace QL_BACKEND {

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

}  // namespace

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
    const Array<T> a = operand(first, is_unique), b = operand(second, is_unique);
    return kernel::unionOfSets<T>(a, b);
}

template <typename T>
Array<T> setIntersect(const Array<T> &first, const Array<T> &second, const bool is_unique) {
    const Array<T> a = operand(first, is_unique), b = operand(second, is_unique);
    return kernel::intersectionOfSets<T>(a, b);
}

QL_INSTANCES(setUnique, QL_SORT_TYPES)
QL_INSTANCES(setUnion, QL_SORT_TYPES)
QL_INSTANCES(setIntersect, QL_SORT_TYPES)

}  // namespace QL_BACKEND
