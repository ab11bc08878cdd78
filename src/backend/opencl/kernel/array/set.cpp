// The union and intersection steps of the OpenCL backend (declared in
// set.hpp): a merge of the two ascending sets on the host, which are small
// next to the sorts that made them.
#include <array/set.hpp>
#include <tables/instances.hpp>

#include <copy.hpp>
#include <array/sort_types.hpp>
#include <types.hpp>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <type_traits>
#include <vector>

namespace opencl {
namespace kernel {

namespace {

template <typename T>
std::vector<T> hostValues(const Array<T> &set) {
    std::vector<T> out(static_cast<size_t>(set.elements()));
    if (!out.empty()) copyData(out.data(), set);
    return out;
}

// The ascending order of the sets: NaN after every number.
template <typename T>
bool setOrder(const T &a, const T &b) {
    if constexpr (std::is_floating_point<T>::value)
        return std::isnan(b) ? !std::isnan(a) : a < b;
    else
        return a < b;
}

// step is std::set_union or std::set_intersection.
template <typename T, typename Step>
Array<T> combine(const Array<T> &first, const Array<T> &second, Step step) {
    const std::vector<T> a = hostValues(first), b = hostValues(second);
    std::vector<T> out;
    step(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out), setOrder<T>);
    const ql::dim4 dims(static_cast<dim_t>(out.size()), 1, 1, 1);
    if (out.empty()) return emptyArray<T>(dims);
    return arrayFromHostData<T>(dims, out.data());
}

template <typename T>
using HostIt = typename std::vector<T>::const_iterator;
template <typename T>
using HostOut = std::back_insert_iterator<std::vector<T>>;

}  // namespace

template <typename T>
Array<T> unionOfSets(const Array<T> &a, const Array<T> &b) {
    return combine(
        a, b, std::set_union<HostIt<T>, HostIt<T>, HostOut<T>, bool (*)(const T &, const T &)>);
}

template <typename T>
Array<T> intersectionOfSets(const Array<T> &a, const Array<T> &b) {
    return combine(
        a, b,
        std::set_intersection<HostIt<T>, HostIt<T>, HostOut<T>, bool (*)(const T &, const T &)>);
}

QL_INSTANCES(unionOfSets, QL_SORT_TYPES)
QL_INSTANCES(intersectionOfSets, QL_SORT_TYPES)

}  // namespace kernel
}  // namespace opencl
