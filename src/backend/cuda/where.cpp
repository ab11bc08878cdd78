#include <where.hpp>

#include <err_common.hpp>
#include <kernel/where.hpp>

#include <cstdint>

namespace cuda {

template <typename T>
Array<uint> where(const Array<T> &in) {
    if (in.elements() == 0) return emptyArray<uint>(ql::dim4(0, 1, 1, 1));
    // The positions are u32, and so are the kernels' offsets into the
    // per-element counts: an input with more elements has positions that
    // neither can hold.
    if (in.elements() > dim_t(UINT32_MAX))
        QL_ERROR("where: more elements than 32-bit positions can name", QL_ERR_INVALID_SIZE);
    const CParam<T> inParam = in;
    Param<uint> out;
    kernel::where<T>(out, inParam);
    return arrayFromParam<uint>(out);
}

#define QL_INSTANTIATE_WHERE(T) template Array<uint> where<T>(const Array<T> &);
QL_CUDA_TYPES(QL_INSTANTIATE_WHERE)
#undef QL_INSTANTIATE_WHERE

}  // namespace cuda
