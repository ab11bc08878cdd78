// ql::sift and ql::gloh: the class interface of the two detectors this build
// leaves out. The entry points answer 303; the outputs are left alone.
#include <quelor.h>

#include "../error.hpp"

namespace ql {

namespace {

// Calls a detector with outputs and hands feat and desc their new values
// only on success.
template <typename Call>
void fillFeatures(features &feat, array &desc, Call call) {
    ql_features f = nullptr;
    ql_array d = nullptr;
    QL_THROW_ON_ERR(call(&f, &d));
    feat = features(f);
    desc = array(d);
}

}  // namespace

void sift(features &feat, array &desc, const array &in, const unsigned n_layers,
          const float contrast_thr, const float edge_thr, const float init_sigma,
          const bool double_input, const float intensity_scale, const float feature_ratio) {
    fillFeatures(feat, desc, [&](ql_features *f, ql_array *d) {
        return ql_sift(f, d, in.get(), n_layers, contrast_thr, edge_thr, init_sigma, double_input,
                       intensity_scale, feature_ratio);
    });
}

void gloh(features &feat, array &desc, const array &in, const unsigned n_layers,
          const float contrast_thr, const float edge_thr, const float init_sigma,
          const bool double_input, const float intensity_scale, const float feature_ratio) {
    fillFeatures(feat, desc, [&](ql_features *f, ql_array *d) {
        return ql_gloh(f, d, in.get(), n_layers, contrast_thr, edge_thr, init_sigma, double_input,
                       intensity_scale, feature_ratio);
    });
}

}  // namespace ql
