// The launcher of the histogram kernel, one program per element type and
// addressing.
#include <image/histogram.hpp>
#include <image/histogram_types.hpp>
#include <tables/instances.hpp>

#include <kernel/array/generators.hpp>
#include <kernel/array/line_bands.hpp>
#include <kernel/image/image_sources.hpp>
#include <kernel/launch.hpp>
#include <kernel/programs.hpp>
#include <platform.hpp>
#include <core/err_common.hpp>
#include <tables/type_table.hpp>

#include <cstdint>
#include <string>

namespace opencl {

namespace kernel {

namespace {

const ProgramSource &histogramSource() {
    static const ProgramSource source{kernel_src::histogram_cl, kernel_src::histogram_cl_len};
    return source;
}

// Interleaved counter tables of the CPU form, where the device's local
// memory holds them.
constexpr int kCpuTables = 4;
// The fewest positions of a chunk, so that its own start and end (zeroing
// and summing the tables, the bins of the 256 byte values) stay small beside
// its count.
constexpr std::int64_t kMinChunk = 16384;

// The most counters the CPU form takes from the queue's zeroed ones: the
// totals and finished chunks of every slice (nbins + 1 each). A histogram
// of more has its column zero-filled first and added into.
constexpr dim_t kMaxTotals = 65536;

bool chunksWriteEveryBin(unsigned nbins, dim_t slices) {
    return cpuKernelForms() && dim_t(nbins + 1) * slices <= kMaxTotals;
}

// The CPU form: each slice cut into chunks that keep every compute unit
// busy, a work-group of one work-item per chunk. inType names the element
// type, byteInput says that it is one byte wide. Where chunksWriteEveryBin,
// the last chunk of each slice writes its column (LAST_WRITES).
void histogramChunks(BuildOptions opts, const std::string &inType, const bool byteInput, Param out,
                     const Param in, const int nbins, const float minval, const float maxval) {
    const dim_t *d = in.info.dims;
    const std::int64_t len = d[0] * d[1];
    const size_t localBytes = deviceAt(-1).getInfo<CL_DEVICE_LOCAL_MEM_SIZE>();
    const bool fits = size_t(kCpuTables) * size_t(nbins) * sizeof(unsigned) <= localBytes;
    const int tables = fits ? kCpuTables : 1;
    opts.define("TABLES", std::to_string(tables));
    if (byteInput) opts.define("BYTE_INPUT").define("AS_INPUT", "as_" + inType);
    if (inType == "float") opts.define("FLOAT_INPUT");
    const LineBands chunks = lineBands(len, d[2] * d[3], busyItems(), kMinChunk);
    const dim_t slices = d[2] * d[3];
    const bool lastWrites = chunksWriteEveryBin(unsigned(nbins), slices);
    if (lastWrites) opts.define("LAST_WRITES");
    cl::Kernel kern =
        getKernel("histogram", {imageRulesSource(), histogramSource()}, "histogramChunks", opts);
    const cl::NDRange global(size_t(chunks.count) * d[2], d[3]), local(1, 1);
    const cl::LocalSpaceArg counters = cl::Local(size_t(tables) * size_t(nbins) * sizeof(unsigned));
    if (lastWrites) {
        const cl_mem totals = zeroedCounters(size_t((nbins + 1) * slices));
        launch(kern, global, local, out, in, counters, static_cast<int>(len), nbins, minval, maxval,
               static_cast<int>(chunks.count), static_cast<int>(chunks.band), totals);
        return;
    }
    launch(kern, global, local, out, in, counters, static_cast<int>(len), nbins, minval, maxval,
           static_cast<int>(chunks.count), static_cast<int>(chunks.band));
}

}  // namespace

bool histogramWritesEveryBin(unsigned nbins, dim_t slices) {
    return chunksWriteEveryBin(nbins, slices);
}

template <typename T, bool isLinear>
void histogram(Param out, const Param in, const int nbins, const float minval, const float maxval) {
    BuildOptions opts;
    opts.define("inType", typeName<T>())
        .define("outType", "uint")
        .define("THRD_LOAD", std::to_string(THRD_LOAD));
    if (isLinear) opts.define("IS_LINEAR");
    if (isDoubleType<T>()) opts.define("USE_DOUBLE");
    const dim_t *d = in.info.dims;
    const dim_t len = d[0] * d[1];
    const dim_t perGroup = dim_t(HIST_THREADS) * THRD_LOAD;
    if (len > 2147483647 - perGroup)
        QL_ERROR("Histogram slices hold fewer than 2^31 elements", QL_ERR_INVALID_SIZE);
    if (cpuKernelForms()) {
        histogramChunks(opts, typeName<T>(), sizeof(T) == 1, out, in, nbins, minval, maxval);
        return;
    }
    const size_t nBBS = groupsOf(len, size_t(perGroup));
    cl::Kernel kern =
        getKernel("histogram", {imageRulesSource(), histogramSource()}, "histogram", opts);
    launch(kern, cl::NDRange(nBBS * HIST_THREADS * d[2], d[3]), cl::NDRange(HIST_THREADS, 1), out,
           in, cl::Local(size_t(nbins) * sizeof(unsigned)), static_cast<int>(len), nbins, minval,
           maxval, static_cast<int>(nBBS));
}

QL_HISTOGRAM_INSTANCES(histogram)

namespace {

// The bytes each work-item of the CPU form of the equalisation gathers.
constexpr std::int64_t kEqualiseRun = 4096;

}  // namespace

void equaliseBytes(Param out, const Param in, const Param table) {
    static const ProgramSource source{kernel_src::histogram_equalise_cl,
                                      kernel_src::histogram_equalise_cl_len};
    const dim_t *d = out.info.dims;
    const std::int64_t n = d[0] * d[1] * d[2] * d[3];
    if (cpuKernelForms()) {
        const LineLaunch l =
            lineLaunch(std::int64_t(groupsOf(n, size_t(kEqualiseRun))), busyItems());
        launch(getKernel("equalise", {source}, "equaliseByteRuns", BuildOptions()),
               cl::NDRange(l.global), cl::NDRange(l.local), out, in, table, cl_long(n),
               cl_long(kEqualiseRun));
        return;
    }
    constexpr size_t group = 256;
    launch(getKernel("equalise", {source}, "equaliseBytes", BuildOptions()),
           cl::NDRange(groupsOf(n, group) * group), cl::NDRange(group), out, in, table, cl_long(n));
}

}  // namespace kernel
}  // namespace opencl
