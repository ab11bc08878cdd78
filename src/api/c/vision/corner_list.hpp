// The feature list every corner detector returns: the detector's x, y and
// score arrays with an orientation of zeros and a size of ones (lazy
// constants). The handles made before a failing one are released.
#pragma once

#include "features.hpp"

#include <ql/array.h>

#include "handle.hpp"

#include <contract.hpp>

#include <exception>

template <typename Detect>
ql_features cornerList(Detect &&detect) {
    detail::Array<float> x = detail::emptyArray<float>(ql::dim4(0, 0, 0, 0));
    detail::Array<float> y = x, score = x;
    const unsigned n = detect(x, y, score);
    const ql::dim4 listDims = n > 0 ? ql::dim4(dim_t(n), 1, 1, 1) : ql::dim4(0, 1, 1, 1);
    FeatureRecord record{dim_t(n), nullptr, nullptr, nullptr, nullptr, nullptr};
    try {
        record.x = makeHandle<float>(x);
        record.y = makeHandle<float>(y);
        record.score = makeHandle<float>(score);
        record.orientation = makeHandle<float>(detail::constantArray<float>(listDims, 0.0f));
        record.size = makeHandle<float>(detail::constantArray<float>(listDims, 1.0f));
    } catch (...) {
        for (ql_array handle : {record.x, record.y, record.score, record.orientation})
            if (handle) ql_release_array(handle);
        throw;
    }
    return makeFeaturesHandle(record);
}
