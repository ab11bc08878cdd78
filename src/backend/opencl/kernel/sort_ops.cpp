#include "kernel/compute_run.hpp"
#include <tables/instances.hpp>

#include <copy.hpp>
#include <set.hpp>
#include <sort_ops.hpp>
#include <sort_types.hpp>

#include <boost/compute/algorithm/gather.hpp>
#include <boost/compute/algorithm/iota.hpp>
#include <boost/compute/algorithm/sort.hpp>
#include <boost/compute/algorithm/stable_sort_by_key.hpp>
#include <boost/compute/algorithm/transform.hpp>
#include <boost/compute/algorithm/unique.hpp>
#include <boost/compute/lambda.hpp>
#include <boost/compute/types/fundamental.hpp>

#include <string>

namespace opencl {
namespace kernel {

template <typename T>
void sortLine(Array<T> &lines, bool isAscending) {
    using CT = ComputeType<T>;
    const auto first = computeBegin<CT>(lines);
    const size_t n = lines.elements();
    runCompute(std::to_string(n), [&](bc::command_queue &queue) {
        withKeyOrder<T>(isAscending, [&](auto order) { bc::sort(first, first + n, order, queue); });
    });
}

namespace {

// Sorts keys stably; perm receives the position each sorted key came from.
template <typename T>
void sortWithPositions(Array<T> &keys, Array<unsigned> &perm, bool isAscending) {
    using CT = ComputeType<T>;
    const auto first = computeBegin<CT>(keys);
    const auto positions = computeBegin<cl_uint>(perm);
    const size_t n = keys.elements();
    // Two calls: the sort, run again after a failed build, must keep the
    // positions it has already moved with their keys.
    runCompute(std::to_string(n), [&](bc::command_queue &queue) {
        bc::iota(positions, positions + n, cl_uint(0), queue);
    });
    runCompute(std::to_string(n), [&](bc::command_queue &queue) {
        withKeyOrder<T>(isAscending, [&](auto order) {
            bc::stable_sort_by_key(first, first + n, positions, order, queue);
        });
    });
}

// Stable sort of perm by perm[i] / len: the globally sorted positions
// gathered line by line.
void groupLines(Array<unsigned> &perm, unsigned len) {
    Array<unsigned> lineIds = emptyArray<unsigned>(perm.dims());
    const auto positions = computeBegin<cl_uint>(perm);
    const auto ids = computeBegin<cl_uint>(lineIds);
    const size_t n = perm.elements();
    // The line length is part of the transform's source.
    runCompute(std::to_string(n) + " " + std::to_string(len), [&](bc::command_queue &queue) {
        using bc::lambda::_1;
        bc::transform(positions, positions + n, ids, _1 / len, queue);
        bc::stable_sort_by_key(ids, ids + n, positions, bc::less<cl_uint>(), queue);
    });
}

}  // namespace

// One stable sort of all the keys, then a stable grouping of the positions by
// line and a gather of the keys.
template <typename T>
void sortLinesWithPositions(Array<T> &lines, Array<unsigned> &perm, dim_t len, bool isAscending) {
    Array<T> scratch = copyArray<T>(lines);
    perm = emptyArray<unsigned>(lines.dims());
    sortWithPositions<T>(scratch, perm, isAscending);
    if (len < lines.elements()) {
        groupLines(perm, static_cast<unsigned>(len));
        lines = gatherElements<T>(lines, perm);
    } else {
        lines = scratch;
    }
}

template <typename T>
void sortLines(Array<T> &lines, dim_t len, bool isAscending) {
    Array<unsigned> perm = emptyArray<unsigned>(lines.dims());
    sortLinesWithPositions<T>(lines, perm, len, isAscending);
}

Array<unsigned> positionsInLine(const Array<unsigned> &perm, unsigned len) {
    Array<unsigned> out = emptyArray<unsigned>(perm.dims());
    const auto positions = computeBegin<cl_uint>(perm);
    const auto dst = computeBegin<cl_uint>(out);
    const size_t n = perm.elements();
    runCompute(std::to_string(n) + " " + std::to_string(len), [&](bc::command_queue &queue) {
        using bc::lambda::_1;
        bc::transform(positions, positions + n, dst, _1 % len, queue);
    });
    return out;
}

namespace {

// The unsigned scalar or vector of `bytes` bytes: elements are gathered by
// their bits.
template <size_t bytes>
using Bits = std::conditional_t<
    bytes == 1, cl_uchar,
    std::conditional_t<bytes == 2, cl_ushort,
                       std::conditional_t<bytes == 4, cl_uint,
                                          std::conditional_t<bytes == 8, cl_ulong, bc::ulong2_>>>>;

}  // namespace

template <typename T>
Array<T> gatherElements(const Array<T> &in, const Array<unsigned> &perm) {
    using B = Bits<sizeof(T)>;
    Array<T> out = emptyArray<T>(in.dims());
    const auto map = computeBegin<cl_uint>(perm);
    const size_t n = out.elements();
    runCompute([&](bc::command_queue &queue) {
        bc::gather(map, map + n, computeBegin<B>(in), computeBegin<B>(out), queue);
    });
    return out;
}

template <typename T>
dim_t uniqueInPlace(Array<T> &values) {
    using CT = ComputeType<T>;
    const auto first = computeBegin<CT>(values);
    const size_t n = values.elements();
    dim_t kept = 0;
    runCompute(std::to_string(n), [&](bc::command_queue &queue) {
        if constexpr (std::is_floating_point<T>::value) {
            const auto same =
                pairFunction<bool(CT, CT), CT>("ql_same_key", "a == b || (isnan(a) && isnan(b))");
            kept = bc::unique(first, first + n, same, queue) - first;
        } else {
            kept = bc::unique(first, first + n, bc::equal_to<CT>(), queue) - first;
        }
    });
    return kept;
}

QL_INSTANCES(sortLine, QL_SORT_TYPES)
QL_INSTANCES(sortLines, QL_SORT_TYPES)
QL_INSTANCES(sortLinesWithPositions, QL_SORT_TYPES)
QL_INSTANCES(uniqueInPlace, QL_SORT_TYPES)

QL_INSTANCES(gatherElements, QL_SORT_VALUE_TYPES)

}  // namespace kernel
}  // namespace opencl
