// The frequency road shared by the convolution entry points: what
// ql_fft_convolveN computes, for baseDim N (1 to 3) and a mode read as an
// int (only 1 expands).
#pragma once

#include <ql/defines.h>

namespace api {

ql_err fftConvolve(int baseDim, ql_array *out, const ql_array signal, const ql_array filter,
                   int mode);

}  // namespace api
