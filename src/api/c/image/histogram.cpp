// The histogram of every slice of an image and histogram equalisation
// (image/histogram.hpp).
#include <ql/image.h>

#include "handle.hpp"

#include <image/histogram.hpp>
#include <image/histogram_types.hpp>

// Both entry points read the element type from the input's info and dispatch to the backend
// template for it. The first produces counts as u32; the second takes such counts together with an
// image and returns an array of that image's own type.
ql_err ql_histogram(ql_array *out, const ql_array in, const unsigned nbins, const double minval,
                    const double maxval) {
    return answer(out, [&] {
        const common::ArrayInfo &info = getInfo(in);
        // Read from the info here because the backend takes it as a separate flag beside the
        // array.
        const bool isLinear = info.isLinear();
        return dispatchType<QL_TYPE_LIST(QL_HISTOGRAM_TYPES)>(info.getType(), 1, [&](auto tag) {
            using T = typename decltype(tag)::type;
            return makeHandle<unsigned>(
                detail::histogram<T>(asArray<T>(in), nbins, minval, maxval, isLinear));
        });
    });
}

ql_err ql_hist_equal(ql_array *out, const ql_array in, const ql_array hist) {
    return answer(out, [&] {
        const common::ArrayInfo &dataInfo = getInfo(in);
        const common::ArrayInfo &histInfo = getInfo(hist);
        const ql::dim4 histDims = histInfo.dims();
        // clang-format off
        QL_ARG_ASSERT(2, (histDims.ndims()==1));
        // clang-format on
        // The counts are read as u32, the type ql_histogram gives.
        if (histInfo.getType() != u32) QL_TYPE_ERROR_ACCEPTING(2, histInfo.getType(), "u32");
        return dispatchType<QL_TYPE_LIST(QL_HIST_EQUAL_TYPES)>(
            dataInfo.getType(), 1, [&](auto tag) {
                using T = typename decltype(tag)::type;
                // The histogram is read as unsigned without conversion, which holds because other
                // types were refused above.
                return makeHandle<T>(detail::histEqual<T>(asArray<T>(in), asArray<unsigned>(hist)));
            });
    });
}
