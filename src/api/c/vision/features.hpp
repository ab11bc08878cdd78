// The record behind a feature-list handle, and the two helpers through which
// every producer of feature lists turns a record into a handle and back.
#pragma once

#include <ql/defines.h>
#include <ql/vision.h>

#include "handle.hpp"

struct FeatureRecord {
    dim_t n;
    ql_array x;
    ql_array y;
    ql_array score;
    ql_array orientation;
    ql_array size;
};

// A new heap record holding the fields as they are, noted in the table of
// handles: it takes over the handles and retains nothing.
ql_features makeFeaturesHandle(const FeatureRecord &record);
// A copy of the record behind feat, which the caller has checked (checkLive);
// retains nothing.
FeatureRecord featuresFromHandle(const ql_features feat);

// The feature list of n features over the five arrays x, y, score,
// orientation and size: a handle for each and the record that holds them,
// made in that order. When one cannot be made, those made before are
// released, so a failure leaves nothing behind (the five-array form of
// makeHandles, handle.hpp).
ql_features makeFeatures(dim_t n, const detail::Array<float> &x, const detail::Array<float> &y,
                         const detail::Array<float> &score, const detail::Array<float> &orientation,
                         const detail::Array<float> &size);
