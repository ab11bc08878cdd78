// A setting of where on CPU devices (kernel/array/where.cpp).
#pragma once

namespace opencl {
namespace kernel {

// Whether where's passes may take their staged form: the indices go out as
// whole cache lines, with non-temporal stores (x86) and the device's vector
// compress instruction (AVX-512) where its compiler offers them. Off, and
// for complex inputs, each group's indices are stored in place in OpenCL C
// alone. On by default; tests turn it off to run the portable form.
void allowWhereCompress(bool allowed);

}  // namespace kernel
}  // namespace opencl
