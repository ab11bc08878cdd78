// Views that select a regular part of an array by one sequence per dimension.
#include "Array.hpp"
#include "copy.hpp"
#include <tables/instances.hpp>

namespace opencl {

template <typename T>
Array<T> subArray(const Array<T> &parent, const std::vector<ql_seq> &index, bool copy) {
    parent.eval();
    const common::ViewLayout layout = common::viewLayout(parent, index);
    Array<T> view(parent, layout.dims, layout.offset, layout.strides);
    if (copy && layout.wantsCompactCopy) return copyArray(view);
    return view;
}

QL_INSTANCES(subArray, QL_TYPE_TABLE)

}  // namespace opencl
