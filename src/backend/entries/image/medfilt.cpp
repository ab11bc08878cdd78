// The median filter, written once for both backends.
#include <image/medfilt.hpp>
#include <image/morph_types.hpp>
#include <tables/instances.hpp>

#include <core/err_common.hpp>
#include <tables/type_table.hpp>

namespace QL_BACKEND {

template <typename T, ql_border_type pad>
Array<T> medfilt(const Array<T> &in, const dim_t w_len, const dim_t w_wid) {
    // clang-format off
    QL_ARG_ASSERT(2, (w_len<=kernel::MAX_MEDFILTER_LEN));
    // clang-format on
    static_cast<void>(w_wid);
    Array<T> out = emptyArray<T>(in.dims());
    kernel::medfilt<T, pad>(out, in, static_cast<int>(w_len));
    return out;
}

QL_MEDFILT_INSTANCES(medfilt)

}  // namespace QL_BACKEND
