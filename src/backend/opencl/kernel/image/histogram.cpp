// The launcher of the histogram kernel, one program per element type and
// addressing.
#include <image/histogram.hpp>
#include <image/histogram_types.hpp>
#include <tables/instances.hpp>

#include <kernel/array/generators.hpp>
#include <kernel/image/image_sources.hpp>
#include <kernel/launch.hpp>
#include <kernel/programs.hpp>
#include <platform.hpp>
#include <core/err_common.hpp>
#include <tables/type_table.hpp>

#include <string>

namespace opencl {

namespace kernel {

template <typename T, bool isLinear>
void histogram(Param out, const Param in, const int nbins, const float minval, const float maxval) {
    static const ProgramSource source{kernel_src::histogram_cl, kernel_src::histogram_cl_len};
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
        constexpr int chunk = 1 << 16;
        opts.define("CHUNK", std::to_string(chunk));
        cl::Kernel chunks =
            getKernel("histogram", {imageRulesSource(), source}, "histogramChunks", opts);
        const size_t nChunks = groupsOf(len, size_t(chunk));
        launch(chunks, cl::NDRange(nChunks * d[2], d[3]), cl::NDRange(1, 1), out, in,
               cl::Local(size_t(nbins) * sizeof(unsigned)), static_cast<int>(len), nbins, minval,
               maxval, static_cast<int>(nChunks));
        return;
    }
    const size_t nBBS = groupsOf(len, size_t(perGroup));
    cl::Kernel kern = getKernel("histogram", {imageRulesSource(), source}, "histogram", opts);
    launch(kern, cl::NDRange(nBBS * HIST_THREADS * d[2], d[3]), cl::NDRange(HIST_THREADS, 1), out,
           in, cl::Local(size_t(nbins) * sizeof(unsigned)), static_cast<int>(len), nbins, minval,
           maxval, static_cast<int>(nBBS));
}

QL_HISTOGRAM_INSTANCES(histogram)

}  // namespace kernel
}  // namespace opencl
