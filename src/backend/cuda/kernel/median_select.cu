// The selection of the elements at positions k and k + 1 of every line in the
// order of the ascending sort, one thread per line. The thread copies its
// line into its own run of scratch and selects there: an iterative
// quickselect with a median-of-three pivot, which falls back to a heapsort
// of the part still open once it has partitioned more often than a balanced
// split needs, so a line of n elements costs O(n) expected and O(n log n) at
// worst. Floating-point lines order NaN after every number; equal elements
// that a comparison cannot tell apart (0 and -0, NaNs) are taken from the
// line in the order they appear there, as the stable sort leaves them.
#include <median_select.hpp>
#include <tables/instances.hpp>

#include <kernel/launch.hpp>
#include <statistics_types.hpp>
#include <tables/type_table.hpp>

#include <type_traits>

namespace cuda {
namespace kernel {

namespace {

template <typename T>
__device__ __forceinline__ bool isNaN(const T v) {
    if constexpr (std::is_floating_point<T>::value)
        return v != v;
    else
        return false;
}

// The sort's ascending order: NaN after every number.
template <typename T>
__device__ __forceinline__ bool less(const T a, const T b) {
    if constexpr (std::is_floating_point<T>::value)
        return isNaN(b) ? !isNaN(a) : a < b;
    else
        return a < b;
}

template <typename T>
__device__ __forceinline__ void swapValues(T &a, T &b) {
    const T t = a;
    a = b;
    b = t;
}

// Moves h[root] down the max-heap h[0, end).
template <typename T>
__device__ void siftDown(T *h, dim_t root, const dim_t end) {
    for (dim_t child = 2 * root + 1; child < end; child = 2 * root + 1) {
        if (child + 1 < end && less(h[child], h[child + 1])) child++;
        if (!less(h[root], h[child])) return;
        swapValues(h[root], h[child]);
        root = child;
    }
}

// Sorts s[lo, hi] in place.
template <typename T>
__device__ void heapSortRange(T *s, const dim_t lo, const dim_t hi) {
    T *h = s + lo;
    const dim_t n = hi - lo + 1;
    for (dim_t start = n / 2 - 1; start >= 0; start--) siftDown(h, start, n);
    for (dim_t end = n - 1; end > 0; end--) {
        swapValues(h[0], h[end]);
        siftDown(h, 0, end);
    }
}

// Leaves s[0, n) with s[k] the element at position k of the ascending order,
// every element before it no greater and every one after it no less.
template <typename T>
__device__ void selectK(T *s, const dim_t n, const dim_t k) {
    dim_t l = 0, ir = n - 1;
    int budget = 8;
    for (dim_t m = n; m > 1; m >>= 1) budget += 2;
    for (;;) {
        if (ir <= l + 1) {
            if (ir == l + 1 && less(s[ir], s[l])) swapValues(s[l], s[ir]);
            return;
        }
        if (budget-- == 0) {
            heapSortRange(s, l, ir);
            return;
        }
        const dim_t mid = l + (ir - l) / 2;
        swapValues(s[mid], s[l + 1]);
        if (less(s[ir], s[l])) swapValues(s[l], s[ir]);
        if (less(s[ir], s[l + 1])) swapValues(s[l + 1], s[ir]);
        if (less(s[l + 1], s[l])) swapValues(s[l], s[l + 1]);
        dim_t i = l + 1, j = ir;
        const T a = s[l + 1];
        for (;;) {
            do i++;
            while (less(s[i], a));
            do j--;
            while (less(a, s[j]));
            if (j < i) break;
            swapValues(s[i], s[j]);
        }
        s[l + 1] = s[j];
        s[j] = a;
        if (j >= k) ir = j - 1;
        if (j <= k) l = i;
    }
}

// The element of the line at position pos of the stable ascending order,
// given v, the value there: 0 and NaN have forms a comparison cannot tell
// apart, so the one taken is the right count of equals into the line.
template <typename T>
__device__ T stableEqual(const T *src, const dim_t stride, const dim_t n, const T v,
                         const dim_t pos) {
    if (!std::is_floating_point<T>::value || !(v == T(0) || isNaN(v))) return v;
    dim_t before = 0;
    for (dim_t i = 0; i < n; i++)
        if (less(src[i * stride], v)) before++;
    dim_t skip = pos - before;
    for (dim_t i = 0; i < n; i++) {
        const T x = src[i * stride];
        if (!less(x, v) && !less(v, x) && skip-- == 0) return x;
    }
    return v;
}

template <typename T>
__global__ void median_select(Param<T> first, Param<T> next, Param<T> scratch, CParam<T> in,
                              LineWalk w, dim_t k, bool withNext) {
    const dim_t l = dim_t(blockIdx.x) * blockDim.x + threadIdx.x;
    if (l >= w.lines) return;
    const dim_t c0 = l % w.e0, c1 = (l / w.e0) % w.e1, c2 = l / (w.e0 * w.e1);
    const T *src = in.pointer + c0 * w.s0 + c1 * w.s1 + c2 * w.s2;
    T *s = scratch.pointer + l * w.len;
    for (dim_t i = 0; i < w.len; i++) s[i] = src[i * w.step];
    selectK(s, w.len, k);
    first.pointer[l] = stableEqual(src, w.step, w.len, s[k], k);
    if (withNext) {
        T b = s[k + 1];
        for (dim_t i = k + 2; i < w.len; i++)
            if (less(s[i], b)) b = s[i];
        next.pointer[l] = stableEqual(src, w.step, w.len, b, k + 1);
    }
}

constexpr unsigned kLinesPerBlock = 64;

}  // namespace

template <typename T>
void selectInLines(Param<T> first, Param<T> next, Param<T> scratch, CParam<T> in, int dim, dim_t k,
                   bool withNext) {
    const LineWalk w = lineWalk(in.dims, in.strides, dim);
    if (w.lines == 0 || w.len == 0) return;
    const LaunchGeometry geometry =
        blocksOver(dim3(kLinesPerBlock), divUp(w.lines, kLinesPerBlock));
    QL_CUDA_RUN((median_select<T>), geometry, first, withNext ? next : first, scratch, in, w, k,
                withNext);
}

QL_INSTANCES(selectInLines, QL_MEDIAN_TYPES)

}  // namespace kernel
}  // namespace cuda
