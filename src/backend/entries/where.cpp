// where, written once for both backends.
#include <where.hpp>

#include <type_table.hpp>

namespace QL_BACKEND {

// An input without elements gives an empty column of dims (0, 1, 1, 1) with no launch; otherwise
// the kernel's array is returned as it is.
template <typename T>
Array<uint> where(const Array<T> &in) {
    if (in.elements() == 0) return emptyArray<uint>(ql::dim4(0, 1, 1, 1));
    const InParam<T> inParam = in;
    return kernel::where<T>(inParam);
}

#define QL_INSTANTIATE_WHERE(D, ...) \
    template Array<uint> where<TypeOf<D>>(const Array<TypeOf<D>> &);
QL_TYPE_TABLE(QL_INSTANTIATE_WHERE)
#undef QL_INSTANTIATE_WHERE

}  // namespace QL_BACKEND
