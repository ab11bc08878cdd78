// The window filters of images: the median (ql_medfilt, the backend median
// filter) and the minimum and maximum (ql_minfilt, ql_maxfilt: erosion and
// dilation with a window-sized mask of ones).
#include <ql/array.h>
#include <ql/data.h>
#include <ql/image.h>

#include "enum_arg.hpp"
#include "handle.hpp"

#include <image/medfilt.hpp>
#include <image/morph_types.hpp>

#include <ql/dim4.hpp>

#include <string>

namespace {

// The window checks the three filters share, in their order.
void checkWindow(const dim_t wind_length, const dim_t wind_width) {
    // clang-format off
    QL_ARG_ASSERT(2, (wind_length==wind_width));
    QL_ARG_ASSERT(2, (wind_length>0));
    QL_ARG_ASSERT(3, (wind_width>0));
    // clang-format on
}

// Releases a handle made inside an entry when the entry leaves, on success
// and on failure alike.
class Temporary {
    ql_array arr_ = nullptr;

  public:
    Temporary() = default;
    Temporary(const Temporary &) = delete;
    Temporary &operator=(const Temporary &) = delete;
    ~Temporary() {
        if (arr_) static_cast<void>(ql_release_array(arr_));
    }
    ql_array *out() { return &arr_; }
    ql_array get() const { return arr_; }
    // Releases it now, reporting the release's code.
    ql_err release() {
        const ql_array a = arr_;
        arr_ = nullptr;
        return ql_release_array(a);
    }
};

// The median's border modes, compared unsigned so that negative codes fail
// too (the mode as the int a caller passed).
void checkMedianPad(const unsigned edge_pad) {
    // clang-format off
    QL_ARG_ASSERT(4, (edge_pad>=QL_PAD_ZERO && edge_pad<=QL_PAD_SYM));
    // clang-format on
}

template <bool isDilation>
ql_err windowMorph(ql_array *out, const ql_array in, const dim_t wind_length,
                   const dim_t wind_width, const int edge_pad) {
    return answer(out, [&] {
        checkWindow(wind_length, wind_width);
        // clang-format off
        QL_ARG_ASSERT(4, (edge_pad==QL_PAD_ZERO));
        // clang-format on
        const common::ArrayInfo &info = getInfo(in);
        const unsigned input_ndims = info.dims().ndims();
        // clang-format off
        QL_DIM_ASSERT(1, (input_ndims >= 2));
        // clang-format on
        const dim_t dims[2] = {wind_length, wind_width};
        Temporary mask;
        QL_CHECK(ql_constant(mask.out(), 1.0, 2, dims, info.getType()));
        ql_array result = nullptr;
        QL_CHECK((isDilation ? ql_dilate : ql_erode)(&result, in, mask.get()));
        const ql_err released = mask.release();
        if (released != QL_SUCCESS) {
            static_cast<void>(ql_release_array(result));
            QL_ERROR("\n", released);
        }
        return result;
    });
}

}  // namespace

ql_err ql_medfilt(ql_array *out, const ql_array in, const dim_t wind_length, const dim_t wind_width,
                  const ql_border_type padArg) {
    return answer(out, [&] {
        checkWindow(wind_length, wind_width);
        const int edge_pad = enumArg(padArg);
        checkMedianPad(static_cast<unsigned>(edge_pad));
        const common::ArrayInfo &info = getInfo(in);
        const unsigned input_ndims = info.dims().ndims();
        // clang-format off
        QL_DIM_ASSERT(1, (input_ndims >= 2));
        // clang-format on
        if (wind_length == 1) return retain(in);
        // The windows are centred on their pixel: an even side has no centre.
        if (wind_length <= detail::kernel::MAX_MEDFILTER_LEN) {
            // clang-format off
            QL_ARG_ASSERT_SAY(2, (wind_length%2==1),
                              "The window is " + std::to_string(wind_length) + "x" +
                                  std::to_string(wind_width) +
                                  "; a median window has an odd side (1, 3, 5, ... 15), "
                                  "centred on its pixel");
            // clang-format on
        }
        return dispatchType<QL_TYPE_LIST(QL_MORPH_TYPES)>(info.getType(), 1, [&](auto tag) {
            using T = typename decltype(tag)::type;
            const detail::Array<T> &input = asArray<T>(in);
            return makeHandle<T>(
                edge_pad == QL_PAD_SYM
                    ? detail::medfilt<T, QL_PAD_SYM>(input, wind_length, wind_width)
                    : detail::medfilt<T, QL_PAD_ZERO>(input, wind_length, wind_width));
        });
    });
}

ql_err ql_minfilt(ql_array *out, const ql_array in, const dim_t wind_length, const dim_t wind_width,
                  const ql_border_type edge_pad) {
    return windowMorph<false>(out, in, wind_length, wind_width, enumArg(edge_pad));
}

ql_err ql_maxfilt(ql_array *out, const ql_array in, const dim_t wind_length, const dim_t wind_width,
                  const ql_border_type edge_pad) {
    return windowMorph<true>(out, in, wind_length, wind_width, enumArg(edge_pad));
}
