// ql::features: a feature list of the function interface owned across the
// class boundary.
#include <quelor.h>

#include "../error.hpp"

namespace ql {

namespace {

// The list's array behind getter, with a reference of its own; an empty
// array when the list holds none.
array lent(ql_err (*getter)(ql_array *, const ql_features), const ql_features feat,
           const char *func) {
    ql_array a = nullptr;
    ql_err err = getter(&a, feat);
    if (err != QL_SUCCESS) throwCode(err, func, __FILE__, __LINE__);
    if (!a) return array();
    ql_array r = nullptr;
    err = ql_retain_array(&r, a);
    if (err != QL_SUCCESS) throwCode(err, func, __FILE__, __LINE__);
    return array(r);
}

}  // namespace

features::features() : feat(nullptr) { QL_THROW_ON_ERR(ql_create_features(&feat, 0)); }

features::features(const size_t n) : feat(nullptr) {
    QL_THROW_ON_ERR(ql_create_features(&feat, dim_t(n)));
}

features::features(ql_features f) : feat(f) {}

features::features(const features &other) : feat(nullptr) {
    QL_THROW_ON_ERR(ql_retain_features(&feat, other.get()));
}

// Silent, as ql::array's: a list the user already released through get() is
// refused by the release (208), and a destructor has nobody to tell.
features::~features() {
    if (feat) ql_release_features(feat);
}

features &features::operator=(const features &other) {
    if (this == &other) return *this;
    const ql_features old = feat;
    // The list released is not kept, whatever the retain gives.
    feat = nullptr;
    if (old) QL_THROW_ON_ERR(ql_release_features(old));
    QL_THROW_ON_ERR(ql_retain_features(&feat, other.get()));
    return *this;
}

size_t features::getNumFeatures() const {
    dim_t n = 0;
    QL_THROW_ON_ERR(ql_get_features_num(&n, feat));
    return size_t(n);
}

array features::getX() const { return lent(ql_get_features_xpos, feat, __PRETTY_FUNCTION__); }

array features::getY() const { return lent(ql_get_features_ypos, feat, __PRETTY_FUNCTION__); }

array features::getScore() const { return lent(ql_get_features_score, feat, __PRETTY_FUNCTION__); }

array features::getOrientation() const {
    return lent(ql_get_features_orientation, feat, __PRETTY_FUNCTION__);
}

array features::getSize() const { return lent(ql_get_features_size, feat, __PRETTY_FUNCTION__); }

}  // namespace ql
