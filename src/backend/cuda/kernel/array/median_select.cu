// The selection of the elements at positions k and k + 1 of every line in the
// order of the ascending sort, one thread per line, by the rules of
// median_select_rules.h, which the OpenCL program shares. Floating-point
// lines order NaN after every number.
#include <array/median_select.hpp>
#include <tables/instances.hpp>

#include <kernel/launch.hpp>
#include <array/statistics_types.hpp>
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

// The selection's rules, each a device function template over the element
// type.
#define QL_SELECT_FN      \
    template <typename T> \
    __device__
#define QL_SELECT_PTR
#define QL_SELECT_LESS(a, b) less(a, b)
#define QL_SELECT_TIES(v) (std::is_floating_point<T>::value && ((v) == T(0) || isNaN(v)))
#include <array/median_select_rules.h>

template <typename T>
__global__ void median_select(Param<T> first, Param<T> next, Param<T> scratch, CParam<T> in,
                              LineWalk w, dim_t k, bool withNext) {
    const dim_t l = dim_t(blockIdx.x) * blockDim.x + threadIdx.x;
    if (l >= w.lines) return;
    const dim_t c0 = l % w.e0, c1 = (l / w.e0) % w.e1, c2 = l / (w.e0 * w.e1);
    const T *src = in.pointer + c0 * w.s0 + c1 * w.s1 + c2 * w.s2;
    ql_select_line(first.pointer + l, next.pointer + l, scratch.pointer + l * w.len, src, w.step,
                   w.len, k, int(withNext));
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
