// ql::orb: the oriented binary features of the class interface.
#include <quelor.h>

#include "../error.hpp"

namespace ql {

void orb(features &feat, array &desc, const array &image, const float fast_thr,
         const unsigned max_feat, const float scl_fctr, const unsigned levels,
         const bool blur_img) {
    ql_features f = nullptr;
    ql_array d = nullptr;
    QL_THROW_ON_ERR(ql_orb(&f, &d, image.get(), fast_thr, max_feat, scl_fctr, levels, blur_img));
    // The temporaries release f and d once feat and desc took their shares.
    feat = features(f);
    desc = array(d);
}

}  // namespace ql
