// A setting of where on CPU devices (kernel/array/where.cpp).
#pragma once

namespace opencl {
namespace kernel {

// Whether where's collect pass may use the device's vector compress
// instruction where its compiler offers one (AVX-512 on x86); otherwise,
// and on devices without one, the pass is OpenCL C alone. On by default;
// tests turn it off to run the portable form on machines that have it.
void allowWhereCompress(bool allowed);

}  // namespace kernel
}  // namespace opencl
