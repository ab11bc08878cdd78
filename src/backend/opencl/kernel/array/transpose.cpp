// The launchers of the transpose programs, out of place and in place.
#include <array/transpose.hpp>
#include <tables/instances.hpp>

#include <kernel/array/shape.hpp>

#include <array/shape_types.hpp>

namespace opencl {
namespace kernel {

// out (d1, d0, d2, d3) = the transpose of every matrix of in; with conjugate,
// complex elements are conjugated.
template <typename T>
void transpose(Param out, const Param in, const bool conjugate) {
    using namespace shape_detail;
    static const ProgramSource source{kernel_src::transpose_cl, kernel_src::transpose_cl_len};
    cl::Kernel kern = getKernel("transpose", {transposeOpSource(), source}, "transpose",
                                transposeOptions<T>(conjugate, is32multiple(in.info.dims)));
    const auto r = batchRange(in.info.dims, kTileDim, kTileDim, kTileDim, kThreadsY);
    launch(kern, r.global, r.local, out, in, r.layout.blocksPerMatX, r.layout.blocksPerMatY);
}

// Every square matrix of in transposed in its own storage.
template <typename T>
void transpose_inplace(Param in, const bool conjugate) {
    using namespace shape_detail;
    static const ProgramSource source{kernel_src::transpose_inplace_cl,
                                      kernel_src::transpose_inplace_cl_len};
    cl::Kernel kern =
        getKernel("transpose_inplace", {transposeOpSource(), source}, "transpose_inplace",
                  transposeOptions<T>(conjugate, is32multiple(in.info.dims)));
    const auto r = batchRange(in.info.dims, kTileDim, kTileDim, kTileDim, kThreadsY);
    launch(kern, r.global, r.local, in, r.layout.blocksPerMatX, r.layout.blocksPerMatY);
}

QL_INSTANCES(transpose, QL_SHAPE_TYPES)
QL_INSTANCES(transpose_inplace, QL_SHAPE_TYPES)

}  // namespace kernel
}  // namespace opencl
