// The corner detectors of the class interface: each returns a new feature
// list that adopts the list its entry point made.
#include <quelor.h>

#include "../error.hpp"

namespace ql {

features fast(const array &in, const float thr, const unsigned arc_length, const bool non_max,
              const float feature_ratio, const unsigned edge) {
    ql_features out = nullptr;
    QL_THROW_ON_ERR(ql_fast(&out, in.get(), thr, arc_length, non_max, feature_ratio, edge));
    return features(out);
}

features harris(const array &in, const unsigned max_corners, const float min_response,
                const float sigma, const unsigned block_size, const float k_thr) {
    ql_features out = nullptr;
    QL_THROW_ON_ERR(ql_harris(&out, in.get(), max_corners, min_response, sigma, block_size, k_thr));
    return features(out);
}

features susan(const array &in, const unsigned radius, const float diff_thr, const float geom_thr,
               const float feature_ratio, const unsigned edge) {
    ql_features out = nullptr;
    QL_THROW_ON_ERR(ql_susan(&out, in.get(), radius, diff_thr, geom_thr, feature_ratio, edge));
    return features(out);
}

}  // namespace ql
