// Two-dimensional convolution kernels of two element types.
#include <kernel/signal/convolve2d_fixed.hpp>

QL_INSTANTIATE_CONVOLVE2D(short, float)
QL_INSTANTIATE_CONVOLVE2D(cuda::ushort, float)
