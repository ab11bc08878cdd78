// The split of a packed LU factor on CUDA: one kernel writes both factors.
#include <linalg/linalg.hpp>

#include <kernel/linalg/lu_split.hpp>
#include <types.hpp>

namespace cuda {

template <typename T>
void luSplit(Array<T> &lower, Array<T> &upper, const Array<T> &packed) {
    const CParam<T> in = packed;
    kernel::lu_split<T>(lower, upper, in);
}

#define QL_INSTANTIATE(CODE, ...)                                                     \
    template void luSplit<TypeOf<CODE>>(Array<TypeOf<CODE>> &, Array<TypeOf<CODE>> &, \
                                        const Array<TypeOf<CODE>> &);
QL_LAPACK_TYPES(QL_INSTANTIATE)
#undef QL_INSTANTIATE

}  // namespace cuda
