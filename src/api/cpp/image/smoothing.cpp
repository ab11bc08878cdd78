// The edge-preserving smoothing filters of the class interface.
#include <quelor.h>

#include "../error.hpp"

namespace ql {

// Both filters hand their sigmas and colour flag unchanged to one function-interface call, throw
// on an error code and otherwise return an array that owns the new handle; meanShift also passes
// an iteration count.
array bilateral(const array &in, const float spatial_sigma, const float chromatic_sigma,
                const bool isColor) {
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_bilateral(&out, in.get(), spatial_sigma, chromatic_sigma, isColor));
    return array(out);
}

array meanShift(const array &in, const float spatial_sigma, const float chromatic_sigma,
                const unsigned iter, const bool is_color) {
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_mean_shift(&out, in.get(), spatial_sigma, chromatic_sigma, iter, is_color));
    return array(out);
}

}  // namespace ql
