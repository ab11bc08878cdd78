// The geometric image functions of the class interface: each calls one
// entry point of ql/image.h, resize with scale factors after working out
// the lengths.
#pragma once

#include <ql/array.hpp>
#include <ql/defines.h>

namespace ql {

QL_API array resize(const array &in, const dim_t odim0, const dim_t odim1,
                    const ql_interp_type method = QL_INTERP_NEAREST);
// Lengths from the scales: each extent times its scale in single precision,
// truncated toward zero (a length below 1 is refused).
QL_API array resize(const float scale, const array &in,
                    const ql_interp_type method = QL_INTERP_NEAREST);
QL_API array resize(const float scale0, const float scale1, const array &in,
                    const ql_interp_type method = QL_INTERP_NEAREST);

QL_API array rotate(const array &in, const float theta, const bool crop = true,
                    const ql_interp_type method = QL_INTERP_NEAREST);

QL_API array transform(const array &in, const array &transform, const dim_t odim0 = 0,
                       const dim_t odim1 = 0, const ql_interp_type method = QL_INTERP_NEAREST,
                       const bool inverse = true);

QL_API array transformCoordinates(const array &tf, const float d0, const float d1);

QL_API array unwrap(const array &in, const dim_t wx, const dim_t wy, const dim_t sx, const dim_t sy,
                    const dim_t px = 0, const dim_t py = 0, const bool is_column = true);

QL_API array wrap(const array &in, const dim_t ox, const dim_t oy, const dim_t wx, const dim_t wy,
                  const dim_t sx, const dim_t sy, const dim_t px = 0, const dim_t py = 0,
                  const bool is_column = true);

}  // namespace ql
