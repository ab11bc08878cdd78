// The scale-invariant and gradient-histogram feature detectors are not part
// of this build: both entry points report that at once, reading none of
// their arguments.
#include <ql/vision.h>

#include "handle.hpp"

ql_err ql_sift(ql_features * /*feat*/, ql_array * /*desc*/, const ql_array /*in*/,
               const unsigned /*n_layers*/, const float /*contrast_thr*/, const float /*edge_thr*/,
               const float /*init_sigma*/, const bool /*double_input*/,
               const float /*intensity_scale*/, const float /*feature_ratio*/) {
    return common::frame([]() -> ql_err {
        QL_ERROR("Quelor was not built with nonfree support, SIFT disabled\n",
                 QL_ERR_NONFREE_UNAVAILABLE);
    });
}

ql_err ql_gloh(ql_features * /*feat*/, ql_array * /*desc*/, const ql_array /*in*/,
               const unsigned /*n_layers*/, const float /*contrast_thr*/, const float /*edge_thr*/,
               const float /*init_sigma*/, const bool /*double_input*/,
               const float /*intensity_scale*/, const float /*feature_ratio*/) {
    return common::frame([]() -> ql_err {
        QL_ERROR("Quelor was not built with nonfree support, GLOH disabled\n",
                 QL_ERR_NONFREE_UNAVAILABLE);
    });
}
