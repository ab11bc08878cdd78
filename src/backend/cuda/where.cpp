#include <where.hpp>

#include <kernel/where.hpp>

namespace cuda {

template <typename T>
Array<uint> where(const Array<T> &in) {
    if (in.elements() == 0) return emptyArray<uint>(ql::dim4(0, 1, 1, 1));
    const CParam<T> inParam = in;
    Param<uint> out;
    kernel::where<T>(out, inParam);
    return arrayFromParam<uint>(out);
}

#define QL_INSTANTIATE_WHERE(T) template Array<uint> where<T>(const Array<T> &);
QL_CUDA_TYPES(QL_INSTANTIATE_WHERE)
#undef QL_INSTANTIATE_WHERE

}  // namespace cuda
