// The converting copy launcher: fills a destination array from a source array
// of the same or another element type in one launch of the kernel "copy",
// scaling each element and converting it as every conversion of the library
// does (kernel/convert.hpp), and writing a default value where
// the destination reaches beyond the source. One program per type pair and
// extents mode, built once per device by the shared launch helper.
#pragma once

#include <kernel/convert.hpp>
#include <kernel/launch.hpp>
#include <kernel/memcopy.hpp>
#include <kernel/programs.hpp>

#include <Param.hpp>
#include <cl_api.hpp>
#include <types.hpp>

#include <ql/defines.h>

#include <cstdint>
#include <string>
#include <type_traits>

namespace opencl {

namespace kernel {

// Work-group layout of one converting copy: groups of 32 x 8, blk_x groups
// per destination row (each work-item walks up to eight elements of it) and
// blk_y groups per eight rows of dimension 1, repeated for every index of
// dimensions 2 and 3. With ndims 1 (a one-dimensional source) blk_y is the
// destination's extent 1 itself.
struct CopyGeometry {
    size_t local[2];
    size_t global[2];
    int blk_x;
    int blk_y;
};

inline CopyGeometry copyGeometry(const dim_t *dims, int ndims) {
    CopyGeometry g{{32, 8}, {0, 0}, 0, 0};
    const std::uint64_t div = ndims == 1 ? 1 : 8;
    g.blk_x = static_cast<int>((static_cast<std::uint64_t>(dims[0]) + 255) >> 8);
    g.blk_y = static_cast<int>((static_cast<std::uint64_t>(dims[1]) + div - 1) / div);
    g.global[0] = static_cast<size_t>(g.blk_x) * static_cast<size_t>(dims[2]) * g.local[0];
    g.global[1] = static_cast<size_t>(g.blk_y) * static_cast<size_t>(dims[3]) * g.local[1];
    return g;
}

// The extents of the source region that is copied: the destination's dims
// when they equal the source's, else the per-dimension minimum.
inline dims_t copyTarget(const KParam &dst, const KParam &src, bool sameDims) {
    dims_t trgt;
    for (int k = 0; k < 4; k++)
        trgt.dim[k] = sameDims || dst.dims[k] <= src.dims[k] ? dst.dims[k] : src.dims[k];
    return trgt;
}

// Build options of one specialisation, e.g. " -D inType=float -D outType=double
// -D inType_float -D outType_double -D SAME_DIMS=0 -D USE_DOUBLE
// -D CONVERT_FN=convert_double": the conversion is the one castName names for
// the pair, none for the same type or where the C conversion is the rule.
template <typename inType, typename outType>
std::string copyOptions(bool sameDims) {
    BuildOptions opts;
    opts.define("inType", typeName<inType>())
        .define("outType", typeName<outType>())
        .define(std::string("inType_") + typeName<inType>())
        .define(std::string("outType_") + typeName<outType>())
        .define("SAME_DIMS", sameDims ? "1" : "0");
    if (isDoubleType<inType>() || isDoubleType<outType>()) opts.define("USE_DOUBLE");
    if constexpr (!std::is_same_v<inType, outType>) {
        const std::string convert = castName<outType, inType>();
        if (!convert.empty()) opts.define("CONVERT_FN", convert);
    }
    return opts.str();
}

// The factor as the kernel takes it: double for double and double-complex
// sources (whose programs have double support), float otherwise.
template <typename inType>
using CopyFactor = std::conditional_t<isDoubleType<inType>(), double, float>;

// Writes every element of dst inside its dims: the source element at the same
// coordinates times factor, converted to outType, inside the target region;
// default_value outside it (same_dims false only). same_dims true requires
// the source to be at least as large as dst in every dimension. dst and src
// may name the same buffer with the same layout (in-place scaling).
template <typename inType, typename outType, bool same_dims>
void copy(Param dst, const Param src, int ndims, outType default_value, double factor) {
    static const ProgramSource convert{kernel_src::convert_cl, kernel_src::convert_cl_len};
    static const ProgramSource source{kernel_src::copy_cl, kernel_src::copy_cl_len};
    static const std::string options = copyOptions<inType, outType>(same_dims);
    cl::Kernel kern = getKernel("copy", {convert, source}, "copy", options);
    const CopyGeometry g = copyGeometry(dst.info.dims, ndims);
    launch(kern, cl::NDRange(g.global[0], g.global[1]), cl::NDRange(g.local[0], g.local[1]), dst,
           src, default_value, static_cast<CopyFactor<inType>>(factor),
           copyTarget(dst.info, src.info, same_dims), g.blk_x, g.blk_y);
}

}  // namespace kernel
}  // namespace opencl
