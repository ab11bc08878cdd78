// The record behind a feature-list handle, and the two helpers through which
// every producer of feature lists turns a record into a handle and back.
#pragma once

#include <ql/defines.h>
#include <ql/vision.h>

struct FeatureRecord {
    dim_t n;
    ql_array x;
    ql_array y;
    ql_array score;
    ql_array orientation;
    ql_array size;
};

// A new heap record holding the fields as they are: it takes over the
// handles and retains nothing.
ql_features makeFeaturesHandle(const FeatureRecord &record);
// A copy of the record behind feat; retains nothing, checks nothing.
FeatureRecord featuresFromHandle(const ql_features feat);
