// Host code that runs thrust through the launch check, so it is compiled as
// device code (.cu) in the toolkit build.
#include <array/sort_ops.hpp>
#include <tables/instances.hpp>

#include <kernel/array/sort_keys.hpp>
#include <kernel/thrust_run.hpp>
#include <array/sort_types.hpp>
#include <types.hpp>

namespace cuda {
namespace kernel {

template <typename T>
void sortLine(Array<T> &lines, bool isAscending) {
    T *keys = lines.get();
    const size_t n = lines.elements();
    runThrust([&](cudaStream_t stream) { sortKeysRaw<T>(keys, n, isAscending, stream); });
}

template <typename T>
void sortLines(Array<T> &lines, dim_t len, bool isAscending) {
    Array<T> out = emptyArray<T>(lines.dims());
    const T *keys = lines.get();
    T *dst = out.get();
    const size_t n = lines.elements();
    runThrust([&](cudaStream_t stream) {
        sortLinesRaw<T>(keys, dst, nullptr, n, static_cast<size_t>(len), isAscending, stream);
    });
    lines = out;
}

template <typename T>
void sortLinesWithPositions(Array<T> &lines, Array<unsigned> &perm, dim_t len, bool isAscending) {
    Array<T> out = emptyArray<T>(lines.dims());
    Array<unsigned> positions = emptyArray<unsigned>(lines.dims());
    const T *keys = lines.get();
    T *dst = out.get();
    unsigned *p = positions.get();
    const size_t n = lines.elements();
    runThrust([&](cudaStream_t stream) {
        sortLinesRaw<T>(keys, dst, p, n, static_cast<size_t>(len), isAscending, stream);
    });
    lines = out;
    perm = positions;
}

template <typename T>
Array<T> gatherElements(const Array<T> &in, const Array<unsigned> &perm) {
    Array<T> out = emptyArray<T>(in.dims());
    const T *src = in.get();
    const unsigned *p = perm.get();
    T *dst = out.get();
    const size_t n = out.elements();
    runThrust([&](cudaStream_t stream) { gatherRaw(src, p, dst, n, sizeof(T), stream); });
    return out;
}

Array<unsigned> positionsInLine(const Array<unsigned> &perm, unsigned len) {
    Array<unsigned> out = emptyArray<unsigned>(perm.dims());
    const unsigned *p = perm.get();
    unsigned *dst = out.get();
    const size_t n = perm.elements();
    runThrust([&](cudaStream_t stream) { positionsInLineRaw(p, dst, n, len, stream); });
    return out;
}

QL_INSTANCES(sortLine, QL_SORT_TYPES)
QL_INSTANCES(sortLines, QL_SORT_TYPES)
QL_INSTANCES(sortLinesWithPositions, QL_SORT_TYPES)

QL_INSTANCES(gatherElements, QL_SORT_VALUE_TYPES)

}  // namespace kernel
}  // namespace cuda
