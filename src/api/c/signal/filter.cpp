// The filter entry points ql_fir and ql_iir. FIR is the full convolution
// (ql_convolve1, automatic domain) cut to the signal's length by a view;
// IIR checks its arguments, divides b by a single feedback coefficient and
// filters as FIR, or runs the backend's recursion over the full
// convolution. A failing inner call returns its own code and keeps its own
// error text; every handle made on the way is released.
#include <ql/arith.h>
#include <ql/array.h>
#include <ql/index.h>
#include <ql/signal.h>

#include "handle.hpp"

#include <signal/filter.hpp>

#include <ql/dim4.hpp>

namespace {

// The answer frame's refusal of a null out, for the composed entry points.
ql_err refuseNullOut() {
    return answer(static_cast<ql_array *>(nullptr), [] { return ql_array(nullptr); });
}

// Releases a handle made for the entry point's own use when it goes.
struct Owned {
    ql_array handle = nullptr;
    ~Owned() {
        if (handle) ql_release_array(handle);
    }
};

// The leading len samples of every column of full, as a view.
ql_err leading(ql_array *out, const ql_array full, dim_t len) {
    const ql_seq seqs[4] = {{0, double(len - 1), 1}, {1, 1, 0}, {1, 1, 0}, {1, 1, 0}};
    return ql_index(out, full, 4, seqs);
}

template <typename T>
ql_array recursion(const ql_array full, const ql_array a, dim_t len) {
    return makeHandle<T>(detail::iir<T>(asArray<T>(full), asArray<T>(a), len));
}

}  // namespace

ql_err ql_fir(ql_array *y, const ql_array b, const ql_array x) {
    if (y == nullptr) return refuseNullOut();
    Owned full;
    ql_err err = ql_convolve1(&full.handle, x, b, QL_CONV_EXPAND, QL_CONV_AUTO);
    if (err != QL_SUCCESS) return err;
    dim_t len = 0;
    err = frame([&] { len = getInfo(x).dims()[0]; });
    if (err != QL_SUCCESS) return err;
    return leading(y, full.handle, len);
}

ql_err ql_iir(ql_array *y, const ql_array b, const ql_array a, const ql_array x) {
    if (y == nullptr) return refuseNullOut();
    bool single = false;
    ql_dtype xtype = f32;
    ql::dim4 xdims, adims;
    ql_err err = frame([&] {
        const common::ArrayInfo &ainfo = getInfo(a);
        const common::ArrayInfo &binfo = getInfo(b);
        const common::ArrayInfo &xinfo = getInfo(x);
        xtype = xinfo.getType();
        xdims = xinfo.dims();
        adims = ainfo.dims();
        const ql::dim4 bdims = binfo.dims();
        // clang-format off
        QL_ARG_ASSERT(1, ainfo.getType() == xtype);
        QL_ARG_ASSERT(2, binfo.getType() == xtype);
        QL_ARG_ASSERT(1, binfo.ndims() == ainfo.ndims());
        // clang-format on
        if (xinfo.ndims() > 1 && binfo.ndims() > 1) {
            for (int i = 1; i < 3; i++) {
                // clang-format off
                QL_ARG_ASSERT(1, bdims[i] == xdims[i]);
                // clang-format on
            }
        }
        single = adims[0] == 1;
        if (!single && xtype != f32 && xtype != c32 && xtype != f64 && xtype != c64)
            QL_TYPE_ERROR_ACCEPTING(1, xtype, "f32, c32, f64, c64");
    });
    if (err != QL_SUCCESS) return err;
    if (single) {
        // One feedback coefficient per set: a FIR filter of b / a[0].
        Owned bn;
        err = ql_div(&bn.handle, b, a, true);
        if (err != QL_SUCCESS) return err;
        return ql_fir(y, bn.handle, x);
    }
    Owned full;
    err = ql_convolve1(&full.handle, x, b, QL_CONV_EXPAND, QL_CONV_AUTO);
    if (err != QL_SUCCESS) return err;
    return answer(y, [&]() -> ql_array {
        const ql::dim4 cdims = getInfo(full.handle).dims();
        // Each set of feedback coefficients serves the output columns at its
        // indices; an extent of 1 serves them all along that dimension.
        for (int i = 1; i < 4; i++) {
            // clang-format off
            QL_ARG_ASSERT(1, (adims[i] == cdims[i] || adims[i] == 1));
            // clang-format on
        }
        switch (xtype) {
            case f32:
                return recursion<float>(full.handle, a, xdims[0]);
            case c32:
                return recursion<detail::cfloat>(full.handle, a, xdims[0]);
            case f64:
                return recursion<double>(full.handle, a, xdims[0]);
            default:
                return recursion<detail::cdouble>(full.handle, a, xdims[0]);
        }
    });
}
