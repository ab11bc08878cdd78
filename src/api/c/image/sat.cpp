// The summed-area table of every two-dimensional slice: the input in its
// accumulation type, scanned along dimension 0 and then along dimension 1.
#include <ql/image.h>

#include "array/cast_array.hpp"
#include "handle.hpp"

#include <tables/optypes.hpp>
#include <array/scan.hpp>

#include <ql/dim4.hpp>

namespace {

// Picks an accumulation type from the input's type, converts the image to it and runs two additive
// scans, the second over the first's result. The output has the accumulation type, which can be
// wider than the input's.
template <typename To>
ql_array sat(const ql_array in) {
    const detail::Array<To> input = castArray<To>(in);
    const detail::Array<To> down = detail::scan<ql_add_t, To, To>(input, 0);
    // This pass adds up the column sums of the first: columns (1, 3) and (2, 4) become (1, 4) and
    // (2, 6), then (1, 4) and (3, 10), where 10 is the total.
    return makeHandle<To>(detail::scan<ql_add_t, To, To>(down, 1));
}

}  // namespace

ql_err ql_sat(ql_array *out, const ql_array in) {
    return answer(out, [&] {
        const common::ArrayInfo &info = getInfo(in);
        const ql::dim4 dims = info.dims();
        // clang-format off
        QL_ARG_ASSERT(1, (dims.ndims() >= 2));
        // clang-format on
        switch (info.getType()) {
            case b8:
            case s16:
            case s32:
                return sat<int>(in);
            case u8:
            case u16:
            case u32:
                // Sums outgrow narrow types quickly: two u8 pixels of 200 give 400, which does not
                // fit in 8 bits.
                return sat<unsigned>(in);
            case f32:
                return sat<float>(in);
            case f64:
                return sat<double>(in);
            case s64:
                return sat<detail::intl>(in);
            case u64:
                return sat<detail::uintl>(in);
            default:
                QL_TYPE_ERROR_ACCEPTING(1, info.getType(),
                                        "f32, f64, b8, s32, u32, u8, s64, u64, s16, u16");
        }
    });
}
