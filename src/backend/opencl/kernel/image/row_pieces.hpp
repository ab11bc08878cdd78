// The row forms of the image kernels on a CPU device, which runs a
// work-group as a loop over its work-items: one work-item per piece of up to
// kRowPiece pixels of a row (axis 0: the pieces of row 0, then of row 1,
// ...; a wide image of few rows still spreads over every compute unit),
// kRowGroup work-items per group, one image of the batch per place of
// axis 1. The kernels take the piece length as an argument.
#pragma once

#include <kernel/array/generators.hpp>

namespace opencl {

namespace kernel {

constexpr dim_t kRowPiece = 2048;
constexpr size_t kRowGroup = 8;

struct RowPieces {
    cl::NDRange global, local;
};

// The range of a row form over `rows` rows of `width` pixels in each of
// `images` images.
inline RowPieces rowPieces(dim_t width, dim_t rows, dim_t images) {
    const size_t items = size_t(rows * groupsOf(width, kRowPiece));
    return {cl::NDRange(groupsOf(items, kRowGroup) * kRowGroup, size_t(images)),
            cl::NDRange(kRowGroup, 1)};
}

}  // namespace kernel
}  // namespace opencl
