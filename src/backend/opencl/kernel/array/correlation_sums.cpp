// The correlation coefficient's four sums in one pass (correlation_sums.hpp):
// in each form, the first pass of the reduction along dimension 0 over both
// columns at once, with the geometry the reduction gives a column of their
// length, and its second pass over each sum's partials.
#include <kernel/array/correlation_sums.hpp>

#include <kernel/array/reduce_impl.hpp>

#include <cstdint>
#include <string>

namespace opencl {
namespace kernel {

namespace {

// The CPU forms: reduce_first_rows's passes, its rows kernel's first pass
// over both columns at once (correlation_rows.cl, in the program of
// reduce_tile.cl with its options) and its second pass over each sum's
// partials.
template <typename W>
void rowsSums(std::vector<Param> &sums, const Param &x, const Param &y,
              const std::vector<Param> &pieces) {
    static const ProgramSource ops{kernel_src::reduce_ops_cl, kernel_src::reduce_ops_cl_len};
    static const ProgramSource tile{kernel_src::reduce_tile_cl, kernel_src::reduce_tile_cl_len};
    static const ProgramSource src{kernel_src::correlation_rows_cl,
                                   kernel_src::correlation_rows_cl_len};
    BuildOptions opts = reduceOptions<W, W, ql_add_t>();
    cpuReduceOptions<W, W, ql_add_t>(opts);
    cl::Kernel kern = getKernel(std::string("correlation_rows_") + typeName<W>(),
                                {ops, linePlacesSource(), compensatedSumSource(), tile, src},
                                "correlation_rows_kernel", opts);
    const LineBands bands = rowBands(x);
    const std::int64_t items = bands.count;
    const LineLaunch range = lineLaunch(items, busyItems());
    const cl::NDRange global(range.global), local(range.local);
    if (bands.count == 1) {
        launch(kern, global, local, *sums[0].data, *sums[1].data, *sums[2].data, *sums[3].data,
               sums[0].info, x, y, pieces[0], pieces[1], pieces[2], pieces[3], pieces[4], pieces[5],
               pieces[6], cl_long(1), cl_long(items), cl_long(bands.band));
        return;
    }
    const unsigned parts = unsigned(bands.count * partialParts<W, ql_add_t>());
    const dim_t *dims = sums[0].info.dims;
    Partials<W> p0(dims, 0, parts), p1(dims, 0, parts), p2(dims, 0, parts), p3(dims, 0, parts);
    launch(kern, global, local, *p0.param().data, *p1.param().data, *p2.param().data,
           *p3.param().data, p0.param().info, x, y, pieces[0], pieces[1], pieces[2], pieces[3],
           pieces[4], pieces[5], pieces[6], cl_long(bands.count), cl_long(items),
           cl_long(bands.band));
    const Partials<W> *partials[4] = {&p0, &p1, &p2, &p3};
    for (int k = 0; k < 4; ++k)
        reduce_rows_launcher<W, W, ql_add_t>(sums[size_t(k)], partials[k]->param(), 1, parts, 0, 0);
}

}  // namespace

// v as a dense n x 1 column, evaluated (a copy where it is not dense).
template <typename W>
Array<W> denseColumn(const Array<W> &v, dim_t n) {
    v.eval();
    Array<W> c = v.isLinear() ? v : copyArray<W>(v);
    c.setDataDims(ql::dim4(n, 1, 1, 1));
    return c;
}

template <typename W>
bool correlationSums(std::vector<Array<W>> &out, const stats::CorrelationColumn<W> &cx,
                     const stats::CorrelationColumn<W> &cy, const Array<W> &slope) {
    const dim_t n = cx.values.elements();
    if (n == 0 || cy.values.elements() != n || slope.elements() != 1) return false;
    const Array<W> xs = denseColumn(cx.values, n), ys = denseColumn(cy.values, n);
    const Param x = xs, y = ys;
    // The 1 x 1 pieces: x's factor, first and mean, y's, and the slope.
    std::vector<Param> pieces;
    for (const Array<W> *a :
         {&cx.factor, &cx.first, &cx.mean, &cy.factor, &cy.first, &cy.mean, &slope}) {
        a->eval();
        pieces.push_back(*a);
    }
    const ql::dim4 one(1, 1, 1, 1);
    for (int k = 0; k < 4; ++k) out.push_back(emptyArray<W>(one));
    std::vector<Param> sums;
    for (Array<W> &a : out) sums.push_back(a);
    if (cpuKernelForms()) {
        rowsSums<W>(sums, x, y, pieces);
        return true;
    }
    // The geometry reduce_first takes for the column of a product.
    const dim_t column[4] = {n, 1, 1, 1};
    common::FirstDimGeometry g = common::firstDimGeometry(column);
    g.blocks_x = cappedGroups(g.blocks_x, std::int64_t(g.blocks_y));
    static const ProgramSource src{kernel_src::correlation_sums_cl,
                                   kernel_src::correlation_sums_cl_len};
    const std::string key =
        std::string("correlation_sums_") + typeName<W>() + "_" + std::to_string(g.threads_x);
    BuildOptions opts;
    opts.define("W", typeName<W>()).define("DIMX", std::to_string(g.threads_x));
    if (isDoubleType<W>()) opts.define("USE_DOUBLE");
    cl::Kernel kern = getKernel(key, {src}, "correlation_sums_kernel", opts);
    const unsigned repeat = common::firstDimRepeat(n, g.blocks_x, g.threads_x);
    const cl::NDRange local(g.threads_x, 1);
    const cl::NDRange global(size_t(g.blocks_x) * g.threads_x, 1);
    if (g.blocks_x == 1) {
        launch(kern, global, local, *sums[0].data, *sums[1].data, *sums[2].data, *sums[3].data,
               sums[0].info, x, y, pieces[0], pieces[1], pieces[2], pieces[3], pieces[4], pieces[5],
               pieces[6], repeat);
        return true;
    }
    Partials<W> p0(sums[0].info.dims, 0, g.blocks_x), p1(sums[0].info.dims, 0, g.blocks_x),
        p2(sums[0].info.dims, 0, g.blocks_x), p3(sums[0].info.dims, 0, g.blocks_x);
    launch(kern, global, local, *p0.param().data, *p1.param().data, *p2.param().data,
           *p3.param().data, p0.param().info, x, y, pieces[0], pieces[1], pieces[2], pieces[3],
           pieces[4], pieces[5], pieces[6], repeat);
    const Partials<W> *parts[4] = {&p0, &p1, &p2, &p3};
    for (int k = 0; k < 4; ++k)
        reduce_first_launcher<W, W, ql_add_t>(sums[size_t(k)], parts[k]->param(), 1, g.blocks_y,
                                              g.threads_x, 0, 0);
    return true;
}

template bool correlationSums<float>(std::vector<Array<float>> &,
                                     const stats::CorrelationColumn<float> &,
                                     const stats::CorrelationColumn<float> &, const Array<float> &);
template bool correlationSums<double>(std::vector<Array<double>> &,
                                      const stats::CorrelationColumn<double> &,
                                      const stats::CorrelationColumn<double> &,
                                      const Array<double> &);

}  // namespace kernel
}  // namespace opencl
