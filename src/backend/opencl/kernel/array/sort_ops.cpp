#include "kernel/compute_run.hpp"
#include "kernel/launch.hpp"
#include <kernel/programs.hpp>

#include <tables/instances.hpp>

#include <copy.hpp>
#include <array/set.hpp>
#include <array/sort_ops.hpp>
#include <array/sort_types.hpp>

#include <boost/compute/algorithm/sort.hpp>
#include <boost/compute/algorithm/stable_sort_by_key.hpp>
#include <boost/compute/algorithm/unique.hpp>
#include <boost/compute/types/fundamental.hpp>

#include <string>
#include <typeinfo>

namespace opencl {

namespace kernel {

namespace {

// The unsigned scalar or vector of `bytes` bytes: elements are gathered by
// their bits.
template <size_t bytes>
const char *bitsName() {
    static_assert(bytes == 1 || bytes == 2 || bytes == 4 || bytes == 8 || bytes == 16,
                  "no unsigned type of this size");
    return bytes == 1   ? "uchar"
           : bytes == 2 ? "ushort"
           : bytes == 4 ? "uint"
           : bytes == 8 ? "ulong"
                        : "ulong2";
}

// The kernel `name` of the sort's own steps for elements of `bytes` bytes (the
// positions and lines take the program of four).
template <size_t bytes>
cl::Kernel sortStep(const char *name) {
    static const ProgramSource source{kernel_src::sort_steps_cl, kernel_src::sort_steps_cl_len};
    return getKernel("sort_steps", {source}, name, BuildOptions().define("B", bitsName<bytes>()));
}

constexpr size_t kStepGroup = 256;

cl::NDRange stepRange(size_t n) {
    return cl::NDRange((n + kStepGroup - 1) / kStepGroup * kStepGroup);
}

cl_mem memOf(const Array<unsigned> &arr) { return (*arr.get())(); }

// The variant of a sort's call: the programs of a sort depend on its length
// and on the key order, whose comparison is part of their source.
std::string orderVariant(size_t n, bool isAscending) {
    return std::to_string(n) + (isAscending ? " ascending" : " descending");
}

}  // namespace

template <typename T>
void sortLine(Array<T> &lines, bool isAscending) {
    using CT = ComputeType<T>;
    const auto first = computeBegin<CT>(lines);
    const size_t n = lines.elements();
    // The merge sort of a CPU device merges into a copy of the keys.
    const size_t scratch = n * sizeof(CT);
    runCompute(orderVariant(n, isAscending), scratch, [&](bc::command_queue &queue) {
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
    launch(sortStep<4>("sort_positions"), stepRange(n), cl::NDRange(kStepGroup), memOf(perm),
           cl_ulong(perm.getOffset()), cl_ulong(n));
    // Merged into copies of the keys and the positions.
    const size_t scratch = n * (sizeof(CT) + sizeof(cl_uint));
    runCompute(orderVariant(n, isAscending), scratch, [&](bc::command_queue &queue) {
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
    launch(sortStep<4>("sort_line_of"), stepRange(n), cl::NDRange(kStepGroup), memOf(lineIds),
           cl_ulong(lineIds.getOffset()), memOf(perm), cl_ulong(perm.getOffset()), cl_ulong(n),
           cl_uint(len));
    runCompute(std::to_string(n), n * 2 * sizeof(cl_uint), [&](bc::command_queue &queue) {
        bc::stable_sort_by_key(ids, ids + n, positions, bc::less<cl_uint>(), queue);
    });
}

}  // namespace

// One stable sort of all the keys, then a stable grouping of the positions by
// line and a gather of the keys.
template <typename T>
void sortLinesWithPositions(Array<T> &lines, Array<unsigned> &perm, dim_t len, bool isAscending) {
    // The sort, the grouping and the gather are three calls of the device
    // library: the programs of all three come back from the store together.
    // Their programs depend on the element type, the count and the order,
    // and on whether there is more than one line to group.
    const bool oneLine = len >= lines.elements();
    const ComputeGroup group(std::string("sort lines ") + typeid(T).name() + " " +
                             orderVariant(size_t(lines.elements()), isAscending) +
                             (oneLine ? " one line" : " lines"));
    Array<T> scratch = copyArray<T>(lines);
    perm = emptyArray<unsigned>(lines.dims());
    sortWithPositions<T>(scratch, perm, isAscending);
    if (!oneLine) {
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
    const size_t n = perm.elements();
    launch(sortStep<4>("sort_place_in_line"), stepRange(n), cl::NDRange(kStepGroup), memOf(out),
           cl_ulong(out.getOffset()), memOf(perm), cl_ulong(perm.getOffset()), cl_ulong(n),
           cl_uint(len));
    return out;
}

template <typename T>
Array<T> gatherElements(const Array<T> &in, const Array<unsigned> &perm) {
    Array<T> out = emptyArray<T>(in.dims());
    const size_t n = out.elements();
    launch(sortStep<sizeof(T)>("sort_gather"), stepRange(n), cl::NDRange(kStepGroup),
           (*out.get())(), cl_ulong(out.getOffset()), (*in.get())(), cl_ulong(in.getOffset()),
           memOf(perm), cl_ulong(perm.getOffset()), cl_ulong(n));
    return out;
}

template <typename T>
dim_t uniqueInPlace(Array<T> &values) {
    using CT = ComputeType<T>;
    const auto first = computeBegin<CT>(values);
    const size_t n = values.elements();
    dim_t kept = 0;
    // A copy of the values, and a flag and an index for each.
    const size_t scratch = n * (sizeof(CT) + 2 * sizeof(cl_uint));
    runCompute(std::to_string(n), scratch, [&](bc::command_queue &queue) {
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
