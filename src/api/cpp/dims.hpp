// The dimension rule of the class interface's per-dimension functions.
#pragma once

#include <ql/dim4.hpp>

namespace ql {

// dim itself when it is not negative; otherwise the first dimension of
// extent above 1, or 0 when there is none.
inline int firstNonSingletonDim(const dim4 &dims, int dim = -1) {
    if (dim >= 0) return dim;
    for (int i = 0; i < 4; ++i)
        if (dims[i] > 1) return i;
    return 0;
}

}  // namespace ql
