// Views that select a regular part of an array by one sequence per dimension.
#include "Array.hpp"
#include "copy.hpp"

namespace opencl {

template <typename T>
Array<T> subArray(const Array<T> &parent, const std::vector<ql_seq> &index, bool copy) {
    parent.eval();
    const ql::dim4 parentDims = parent.dims();
    const ql::dim4 dims = toDims(index, parentDims);
    const ql::dim4 start = toOffset(index, parentDims);
    const ql::dim4 &parentStrides = parent.strides();

    dim_t offset = parent.getOffset();
    for (int k = 0; k < 4; k++) offset += start[k] * parentStrides[k];

    ql::dim4 strides = parentStrides;
    for (size_t i = 0; i < index.size() && i < 4; i++) {
        if (index[i].step != 0)
            strides[i] = static_cast<dim_t>(static_cast<double>(parentStrides[i]) * index[i].step);
    }

    Array<T> view(parent, dims, offset, strides);
    if (copy && (strides[0] != 1 || strides[1] < 0 || strides[2] < 0 || strides[3] < 0))
        return copyArray(view);
    return view;
}

template <typename T>
Array<T> createSubArray(const Array<T> &parent, const std::vector<ql_seq> &index, bool copy) {
    return subArray<T>(parent, index, copy);
}

#define QL_INSTANTIATE_SUBARRAY(T)                                                      \
    template Array<T> subArray<T>(const Array<T> &, const std::vector<ql_seq> &, bool); \
    template Array<T> createSubArray<T>(const Array<T> &, const std::vector<ql_seq> &, bool);
QL_OPENCL_FOR_EACH_TYPE(QL_INSTANTIATE_SUBARRAY)
#undef QL_INSTANTIATE_SUBARRAY

}  // namespace opencl
