// Launcher of the OpenCL minimum and maximum with index along one dimension
// (program "ireduce", built once per device, element type and operator by
// the shared launch helper).
#pragma once

#include "launch.hpp"

#include "../Param.hpp"
#include "../types.hpp"

#include <optypes.hpp>
#include <reduce_ops.hpp>

#include <cstdint>
#include <string>
#include <type_traits>

namespace opencl {

namespace kernel_src {
extern const char ireduce_cl[];
extern const size_t ireduce_cl_len;
}  // namespace kernel_src

namespace kernel {

constexpr size_t kIReduceGroup = 256;

// Writes the winner of every line of in along dim (0 to 3) into out and its
// position into loc; out and loc are packed, of in's extents with 1 along
// dim. Enqueued on the active queue.
template <typename T, ql_op_t op>
void ireduce(Param out, Param loc, const Param in, int dim) {
    if (dim < 0 || dim > 3) return;
    static const ProgramSource source{kernel_src::ireduce_cl, kernel_src::ireduce_cl_len};
    constexpr bool complex = std::is_same<T, cfloat>::value || std::is_same<T, cdouble>::value;
    BuildOptions opts;
    opts.type<T>()
        .define(op == ql_min_t ? "MIN_OP" : "MAX_OP")
        .define("CPLX", complex ? "1" : "0")
        .define("B8", std::is_same<T, char>::value ? "1" : "0");
    if (complex) opts.define("R", std::is_same<T, cfloat>::value ? "float" : "double");
    cl::Kernel kern = getKernel("ireduce", {source}, "ireduce_line", opts);
    const std::int64_t count = static_cast<std::int64_t>(out.info.dims[0]) * out.info.dims[1] *
                               out.info.dims[2] * out.info.dims[3];
    const size_t groups = static_cast<size_t>((count + kIReduceGroup - 1) / kIReduceGroup);
    launch(kern, cl::NDRange(groups * kIReduceGroup), cl::NDRange(kIReduceGroup), out, loc, in,
           dim, static_cast<cl_long>(count));
}

}  // namespace kernel
}  // namespace opencl
