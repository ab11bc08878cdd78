// The median filter of both backends: the operation ql_medfilt calls
// (entries/image/medfilt.cpp) and the launcher each backend defines
// (cuda/kernel/image/medfilt.cu, opencl/kernel/image/medfilt.cpp with
// medfilt.cl), for the types of image/morph_types.hpp.
#pragma once

#include <contract.hpp>

#include <ql/image.h>

// The instances of the operation and of both backends' launchers: both
// borders for every code of QL_MORPH_TYPES.
#define QL_MEDFILT_INSTANCES(F)                       \
    QL_INSTANCES_THEN(F, QL_MORPH_TYPES, QL_PAD_ZERO) \
    QL_INSTANCES_THEN(F, QL_MORPH_TYPES, QL_PAD_SYM)

namespace QL_BACKEND {

namespace kernel {

// The largest median window side.
constexpr int MAX_MEDFILTER_LEN = 15;

// Every pixel of every image of in (dims 2 and 3 a batch) becomes the median
// (the value of rank (w w - 1) / 2 from 0 in ascending order) of its w x w
// window, w odd, 3 to MAX_MEDFILTER_LEN. Outside positions read zero
// (QL_PAD_ZERO) or mirror about the edge element without repeating it and
// are then clamped into the image (QL_PAD_SYM). Floating values are ranked
// with NaN above every number.
template <typename T, ql_border_type pad>
void medfilt(OutParam<T> out, InParam<T> in, int w);

}  // namespace kernel

// The median filter of in with a w_len x w_wid window (the caller makes them
// equal, odd and at least 3): a new array of in's dims. ArgumentError for
// argument 2 when w_len is above kernel::MAX_MEDFILTER_LEN.
template <typename T, ql_border_type pad>
Array<T> medfilt(const Array<T> &in, const dim_t w_len, const dim_t w_wid);

}  // namespace QL_BACKEND
