// The split of a packed LU factor on CUDA: one kernel writes both factors.
#include <linalg/linalg.hpp>
#include <tables/instances.hpp>

#include <kernel/linalg/lu_split.hpp>
#include <types.hpp>

namespace cuda {

template <typename T>
void luSplit(Array<T> &lower, Array<T> &upper, const Array<T> &packed) {
    const CParam<T> in = packed;
    kernel::lu_split<T>(lower, upper, in);
}

QL_INSTANCES(luSplit, QL_LAPACK_TYPES)

}  // namespace cuda
