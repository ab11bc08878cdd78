// The feature list every corner detector returns: the detector's x, y and
// score arrays with an orientation of zeros and a size of ones (lazy
// constants), made by makeFeatures (features.hpp), which leaves no handle
// behind when one cannot be made.
#pragma once

#include "features.hpp"

#include <ql/array.h>

#include "handle.hpp"

#include <contract.hpp>

template <typename Detect>
ql_features cornerList(Detect &&detect) {
    detail::Array<float> x = detail::emptyArray<float>(ql::dim4(0, 0, 0, 0));
    detail::Array<float> y = x, score = x;
    const unsigned n = detect(x, y, score);
    const ql::dim4 listDims = n > 0 ? ql::dim4(dim_t(n), 1, 1, 1) : ql::dim4(0, 1, 1, 1);
    return makeFeatures(dim_t(n), x, y, score, detail::constantArray<float>(listDims, 0.0f),
                        detail::constantArray<float>(listDims, 1.0f));
}
