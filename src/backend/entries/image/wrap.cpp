// Unwrap and wrap, written once for both backends: the output extents and
// the window counts; the backends move the elements.
#include <image/wrap.hpp>
#include <tables/instances.hpp>

#include <image/dense_rows.hpp>
#include <tables/type_table.hpp>

namespace QL_BACKEND {

namespace {

// Cuts images into windows and puts them back. For unwrap the output shape follows from the window
// counts computed here; for wrap the caller names the output extents. Both return early on an
// empty output, before the input is made dense for the kernel.
dim_t windowsAlong(dim_t extent, dim_t window, dim_t stride, dim_t pad) {
    // The division drops a last partial step: window 3, stride 2 and no padding give 2 windows for
    // extent 5 and also for 6. The stride must not be zero.
    return (extent + 2 * pad - window) / stride + 1;
}

}  // namespace

template <typename T>
Array<T> unwrap(const Array<T> &in, const dim_t wx, const dim_t wy, const dim_t sx, const dim_t sy,
                const dim_t px, const dim_t py, const bool is_column) {
    const ql::dim4 idims = in.dims();
    const dim_t nx = windowsAlong(idims[0], wx, sx, px);
    const dim_t ny = windowsAlong(idims[1], wy, sy, py);
    const dim_t patch = wx * wy, patches = nx * ny;
    // A 6 x 4 slice with 2 x 2 windows, strides of 2 and no padding has nx 3 and ny 2: the output
    // is 4 x 6 with is_column, else 6 x 4.
    Array<T> out = emptyArray<T>(is_column ? ql::dim4(patch, patches, idims[2], idims[3])
                                           : ql::dim4(patches, patch, idims[2], idims[3]));
    if (out.dims().elements() == 0) return out;
    const Array<T> source = withDenseRows(in);
    const InParam<T> inParam = source;
    const OutParam<T> outParam = out;
    kernel::unwrap<T>(outParam, inParam, wx, wy, sx, sy, px, py, nx, is_column);
    return out;
}

template <typename T>
Array<T> wrap(const Array<T> &in, const dim_t ox, const dim_t oy, const dim_t wx, const dim_t wy,
              const dim_t sx, const dim_t sy, const dim_t px, const dim_t py,
              const bool is_column) {
    const ql::dim4 idims = in.dims();
    // ox and oy cannot be derived from the input, since different extents can give the same window
    // count.
    Array<T> out = emptyArray<T>(ql::dim4(ox, oy, idims[2], idims[3]));
    if (out.dims().elements() == 0) return out;
    const Array<T> source = withDenseRows(in);
    const InParam<T> inParam = source;
    const OutParam<T> outParam = out;
    kernel::wrap<T>(outParam, inParam, wx, wy, sx, sy, px, py, is_column);
    return out;
}

QL_INSTANCES(unwrap, QL_TYPE_TABLE)
QL_INSTANCES(wrap, QL_TYPE_TABLE)

}  // namespace QL_BACKEND
