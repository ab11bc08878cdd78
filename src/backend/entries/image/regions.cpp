// Connected-component labelling, written once for both backends.
#include <image/regions.hpp>
#include <tables/instances.hpp>

#include <contract.hpp>
#include <core/err_common.hpp>
#include <tables/type_table.hpp>

#include <string>

namespace QL_BACKEND {

// Refuses a bad connectivity or an oversized slice before anything is allocated, then has the
// backend kernel write the labels into a new array with the input's dimensions. The input itself
// is copied only when its elements are not laid out linearly.
template <typename T>
Array<T> regions(const Array<char> &in, const ql_connectivity connectivity) {
    // clang-format off
    QL_ARG_ASSERT(2, (connectivity==QL_CONNECTIVITY_4 || connectivity==QL_CONNECTIVITY_8));
    // clang-format on
    const ql::dim4 dims = in.dims();
    const dim_t pixels = dims[0] * dims[1];
    // The limit holds for each slice, not the whole array: a 100 x 100 x 8 input counts as 10000
    // pixels.
    if (pixels > largestLabelledSlice<T>())
        throw common::DimensionError(
            __PRETTY_FUNCTION__, QL_FILE_, __LINE__, 1,
            ("(dims[0] * dims[1] <= " + std::to_string(largestLabelledSlice<T>()) +
             "): a slice holds more pixels than the label type numbers exactly")
                .c_str());
    // The kernels read each slice as dense rows.
    const Array<char> dense = in.isLinear() ? in : copyArray<char>(in);
    Array<T> out = emptyArray<T>(dims);
    const InParam<char> source = dense;
    const OutParam<T> labels = out;
    // The kernel gets a flag, true for 8 and false for 4.
    kernel::regions<T>(labels, source, connectivity == QL_CONNECTIVITY_8);
    return out;
}

QL_INSTANCES(regions, QL_REGIONS_TYPES)

}  // namespace QL_BACKEND
