// The sums of squared deviations from the mean along a dimension on CPU
// devices (deviations.cl): blocks of each line walked twice, once for their
// mean and once for the squared deviations about it; where a line is cut
// into several blocks, the same launch joins them. Used by the statistics
// through stats_deviations.hpp.
#pragma once

#include <kernel/launch.hpp>
#include <kernel/array/line_bands.hpp>
#include <kernel/programs.hpp>

#include <Array.hpp>
#include <Param.hpp>
#include <types.hpp>
#include <array/variance_pass.hpp>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

namespace opencl {

namespace kernel {

// Positions of dimension 0 one work-item walks side by side along
// dimensions 1 to 3: a mean and a sum per position, a few kilobytes.
template <typename W>
constexpr unsigned deviationTileWidth() {
    return std::min<unsigned>(512, unsigned(2048 / sizeof(W)));
}

// The largest block one work-item walks twice, in bytes of input: its
// second walk then reads from the cache of its own compute unit. A block
// also holds at most kDeviationBand positions of a line, so that the sums a
// work-item runs one value after the other stay short enough for f32.
constexpr std::int64_t kDeviationBlockBytes = std::int64_t(256) << 10;
constexpr std::int64_t kDeviationBand = 4096;

template <typename Ti, typename W, typename P>
cl::Kernel deviationKernel(const char *name, int dim) {
    static const ProgramSource src{kernel_src::deviations_cl, kernel_src::deviations_cl_len};
    BuildOptions opts;
    opts.define("Ti", typeName<Ti>()).define("W", typeName<W>()).define("P", typeName<P>());
    opts.define("CPLX", isComplexType<W>() ? "1" : "0").define("dim", std::to_string(dim));
    if (dim > 0) {
        opts.define("OA", std::to_string(dim == 1 ? 2 : 1))
            .define("OB", std::to_string(dim == 3 ? 2 : 3))
            .define("TILE", std::to_string(deviationTileWidth<W>()));
    }
    if (isDoubleType<Ti>() || isDoubleType<W>()) opts.define("USE_DOUBLE");
    const std::string key = std::string("deviations_") + std::to_string(dim) + "_" +
                            typeName<Ti>() + "_" + typeName<W>();
    return getKernel(key, {linePlacesSource(), compensatedSumSource(), src}, name, opts);
}

// out (P, in's extents with 1 along dim, dense) receives, for each line of
// in along dim (at least one position), the sum of |x - mean|^2 over the
// line, x taken in W, divided by divisor.
template <typename Ti, typename W, typename P>
void dividedDeviationSums(Param out, Param in, int dim, P divisor) {
    const dim_t *d = in.info.dims;
    const std::int64_t n = d[dim];
    const std::int64_t lines = d[0] * d[1] * d[2] * d[3] / n;
    const std::int64_t width = dim == 0 ? 1 : std::min<std::int64_t>(deviationTileWidth<W>(), d[0]);
    const std::int64_t tiles =
        dim == 0 ? 1 : (d[0] + deviationTileWidth<W>() - 1) / deviationTileWidth<W>();
    const std::int64_t items = dim == 0 ? lines : tiles * (lines / d[0]);
    LineBands b = lineBands(n, items, busyItems());
    // Blocks small enough for the second walk to find them in the cache.
    const std::int64_t maxBand = std::min<std::int64_t>(
        kDeviationBand, std::max<std::int64_t>(
                            kMinBand, kDeviationBlockBytes / (width * std::int64_t(sizeof(Ti)))));
    if (b.band > maxBand) {
        b.band = maxBand;
        b.count = (n + maxBand - 1) / maxBand;
    }

    dim_t pdims[4] = {d[0], d[1], d[2], d[3]};
    pdims[dim] = b.count;
    const Array<W> means = emptyArray<W>(ql::dim4(4, pdims));
    const Array<W> corrections = emptyArray<W>(ql::dim4(4, pdims));
    std::optional<Array<P>> sums;
    if (b.count > 1) sums.emplace(emptyArray<P>(ql::dim4(4, pdims)));
    const Param m = means;
    // Each block's mean correction (deviations.cl), in the means' layout.
    const cl_mem c = (*Param(corrections).data)();
    const Param q = sums ? Param(*sums) : out;

    // The blocks of a line are joined in the same launch, through one
    // counter per line (dimension 0) or tile.
    const cl_mem counts = b.count > 1 ? zeroedCounters(size_t(items)) : cl_mem(nullptr);
    const std::int64_t blocks = items * b.count;
    const LineLaunch range = lineLaunch(blocks, busyItems());
    if (dim == 0) {
        launch(deviationKernel<Ti, W, P>("var_rows_kernel", 0), cl::NDRange(range.global),
               cl::NDRange(range.local), m, c, q, out, counts, in, cl_long(b.count),
               cl_long(blocks), cl_long(b.band), divisor);
    } else {
        launch(deviationKernel<Ti, W, P>("var_tiles_kernel", dim), cl::NDRange(range.global),
               cl::NDRange(range.local), m, c, q, out, counts, in, cl_long(tiles), cl_long(b.count),
               cl_long(blocks), cl_long(b.band), divisor);
    }
}

// The launcher of variance_pass.hpp: the sums themselves.
template <typename Ti, typename W, typename P>
void squaredDeviationSums(Param out, Param in, int dim) {
    dividedDeviationSums<Ti, W, P>(out, in, dim, P(1));
}

}  // namespace kernel
}  // namespace opencl
