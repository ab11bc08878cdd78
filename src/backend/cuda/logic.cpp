// Binary node creators of the comparisons and the logical and and or: b8
// results over operands of every type.
#include <node_creators.hpp>

#define QL_LOGIC(T)             \
    QL_CUDA_BINARY(ql_and_t, T) \
    QL_CUDA_BINARY(ql_or_t, T)  \
    QL_CUDA_BINARY(ql_eq_t, T)  \
    QL_CUDA_BINARY(ql_neq_t, T) \
    QL_CUDA_BINARY(ql_lt_t, T)  \
    QL_CUDA_BINARY(ql_le_t, T)  \
    QL_CUDA_BINARY(ql_gt_t, T)  \
    QL_CUDA_BINARY(ql_ge_t, T)

namespace cuda {
QL_CUDA_TYPES(QL_LOGIC)
}
