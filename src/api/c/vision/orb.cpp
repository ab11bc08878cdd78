// ql_orb: the checks in their order, the dispatch over the image types, and
// the feature list and descriptors of the features found.
#include <ql/array.h>
#include <ql/vision.h>

#include "dispatch.hpp"
#include "features.hpp"
#include "frame.hpp"
#include "handle.hpp"

#include <vision/orb.hpp>

#include <ql/dim4.hpp>

#include <utility>

namespace {

// Detects features in an image and returns a feature list together with an array of their
// descriptors. The entry point checks the arguments and dispatches on the image type; the template
// runs the backend, wraps the descriptors first and the feature list second, and hands both to
// answer as a pair in the order of the outputs.
template <typename T>
std::pair<ql_features, ql_array> describe(const ql_array in, const float fast_thr,
                                          const unsigned max_feat, const float scl_fctr,
                                          const unsigned levels, const bool blur_img) {
    const ql::dim4 none(0, 0, 0, 0);
    detail::Array<float> x = detail::emptyArray<float>(none);
    // The five float outputs start as copies of one empty array; the backend receives each as a
    // separate output.
    detail::Array<float> y = x, score = x, orientation = x, size = x;
    detail::Array<unsigned> desc = detail::emptyArray<unsigned>(none);
    const unsigned n = detail::orb<T>(x, y, score, orientation, size, desc, asArray<T>(in),
                                      fast_thr, max_feat, scl_fctr, levels, blur_img);
    // The descriptors' handle goes again when the feature list cannot be made.
    HandleGuard descriptors(makeHandle<unsigned>(desc));
    const ql_features features = makeFeatures(dim_t(n), x, y, score, orientation, size);
    // The guard gives up the descriptors only here, once the feature list exists and no later step
    // can fail.
    return {features, descriptors.take()};
}

}  // namespace

ql_err ql_orb(ql_features *feat, ql_array *desc, const ql_array in, const float fast_thr,
              const unsigned max_feat, const float scl_fctr, const unsigned levels,
              const bool blur_img) {
    return answer(feat, desc, [&] {
        const common::ArrayInfo &info = getInfo(in);
        const ql::dim4 dims = info.dims();
        // clang-format off
        QL_ARG_ASSERT(2, (dims[0] >= 7 && dims[1] >= 7 && dims[2] == 1 && dims[3] == 1));
        // This bound and the scale bound below are strict and also refuse NaN: a scale factor of
        // exactly 1 does not pass.
        QL_ARG_ASSERT(3, fast_thr > 0.0f);
        QL_ARG_ASSERT(4, max_feat > 0);
        QL_ARG_ASSERT(5, scl_fctr > 1.0f);
        QL_ARG_ASSERT(6, levels > 0);
        const dim_t in_ndims = dims.ndims();
        QL_DIM_ASSERT(1, (in_ndims <= 3 && in_ndims >= 2));
        // clang-format on
        return dispatchType<QL_TYPE_LIST(QL_ORB_TYPES)>(info.getType(), 1, [&](auto tag) {
            using T = typename decltype(tag)::type;
            return describe<T>(in, fast_thr, max_feat, scl_fctr, levels, blur_img);
        });
    });
}
