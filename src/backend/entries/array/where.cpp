// where, written once for both backends.
#include <array/where.hpp>
#include <tables/instances.hpp>

#include <core/err_common.hpp>
#include <tables/type_table.hpp>

#include <cstdint>

namespace QL_BACKEND {

template <typename T>
Array<uint> where(const Array<T> &in) {
    if (in.elements() == 0) return emptyArray<uint>(ql::dim4(0, 1, 1, 1));
    // The positions are u32, and so are the kernels' offsets into the
    // per-element counts: an input with more elements has positions that
    // neither can hold.
    if (in.elements() > dim_t(UINT32_MAX))
        QL_ERROR("where: more elements than 32-bit positions can name", QL_ERR_INVALID_SIZE);
    const InParam<T> inParam = in;
    return kernel::where<T>(inParam);
}

QL_INSTANCES(where, QL_TYPE_TABLE)

}  // namespace QL_BACKEND
