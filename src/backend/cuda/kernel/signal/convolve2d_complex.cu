// Two-dimensional convolution kernels of two element types.
#include <kernel/signal/convolve2d_fixed.hpp>

QL_INSTANTIATE_CONVOLVE2D(cuda::cfloat, cuda::cfloat)
QL_INSTANTIATE_CONVOLVE2D(cuda::cdouble, cuda::cdouble)
