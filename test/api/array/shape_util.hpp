// Host references of the shape operations for the interface suite: a dense
// host array of four extents, the operations computed element by element on
// it, and round trips to and from handles.
#pragma once

#include "api/api_test_util.hpp"

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace shapetest {

using namespace apitest;

using Dims = std::array<dim_t, 4>;

// Computes shape operations one element at a time on a column-major host array, so that library
// results have something simple to be compared with. distinct and generate build such arrays,
// toDevice and fromDevice carry them to and from handles, and the Ref functions express each
// output element as a lookup in the input, with generate running the loop. expectEqual closes the
// round trip by reading a handle back. All of this depends on data holding exactly elements()
// values in the order given by at().
inline std::string dimsText(const Dims &d) {
    return std::to_string(d[0]) + "x" + std::to_string(d[1]) + "x" + std::to_string(d[2]) + "x" +
           std::to_string(d[3]);
}

// Stores elements column by column, with dims[0] varying fastest. Whoever sets dims must also size
// data to elements(), since nothing here ties them together; a default Host has extents of 1 and
// no data.
template <typename T>
struct Host {
    Dims dims{1, 1, 1, 1};
    std::vector<T> data;

    dim_t elements() const { return dims[0] * dims[1] * dims[2] * dims[3]; }
    size_t at(dim_t i, dim_t j, dim_t k, dim_t l) const {
        return static_cast<size_t>(i + dims[0] * (j + dims[1] * (k + dims[2] * l)));
    }
    const T &operator()(dim_t i, dim_t j, dim_t k, dim_t l) const { return data[at(i, j, k, l)]; }
    T &operator()(dim_t i, dim_t j, dim_t k, dim_t l) { return data[at(i, j, k, l)]; }
};

template <typename T>
Host<T> distinct(const Dims &dims, int seed = 0) {
    Host<T> h;
    h.dims = dims;
    h.data = sequence<T>(static_cast<size_t>(h.elements()), seed);
    return h;
}

// Fills out (of its own dims) element by element from f(i, j, k, l).
template <typename T, typename F>
Host<T> generate(const Dims &dims, F &&f) {
    Host<T> out;
    out.dims = dims;
    out.data.resize(static_cast<size_t>(out.elements()));
    for (dim_t l = 0; l < dims[3]; l++)
        for (dim_t k = 0; k < dims[2]; k++)
            for (dim_t j = 0; j < dims[1]; j++)
                for (dim_t i = 0; i < dims[0]; i++) out(i, j, k, l) = f(i, j, k, l);
    return out;
}

template <typename T>
Handle toDevice(const Host<T> &h) {
    return hostArray<T>(h.data, std::vector<dim_t>(h.dims.begin(), h.dims.end()));
}

template <typename T>
Host<T> fromDevice(ql_array arr) {
    Host<T> h;
    const std::vector<dim_t> d = dimsOf(arr);
    h.dims = {d[0], d[1], d[2], d[3]};
    h.data = readBack<T>(arr);
    return h;
}

// A view of every second column of a device copy of a host array twice as
// wide, starting at column 1 and row 1 (offset and steps); the returned host
// array holds the view's elements. keep holds the parent.
template <typename T>
Handle stridedView(const Dims &dims, Handle &keep, Host<T> &expected, int seed = 0) {
    // For dims 4 x 3 the parent is 5 x 7, and the inclusive ranges pick rows 1..4 and columns 1, 3
    // and 5, leaving unused elements around and between the viewed ones.
    const Dims parentDims{dims[0] + 1, 2 * dims[1] + 1, dims[2], dims[3]};
    const Host<T> parent = distinct<T>(parentDims, seed);
    *keep.out() = toDevice(parent).release();
    const std::vector<ql_seq> index{{1, static_cast<double>(dims[0]), 1},
                                    {1, static_cast<double>(2 * dims[1] - 1), 2},
                                    {0, static_cast<double>(dims[2] - 1), 1},
                                    {0, static_cast<double>(dims[3] - 1), 1}};
    expected = generate<T>(
        dims, [&](dim_t i, dim_t j, dim_t k, dim_t l) { return parent(i + 1, 2 * j + 1, k, l); });
    return viewOf<T>(keep, index);
}

// A failed ASSERT returns from this function only, so the calling test goes on. Comparing the
// extents first keeps the loop from indexing past a smaller result. Elements are compared with ==,
// so a NaN never matches.
template <typename T>
void expectEqual(const Host<T> &expected, ql_array actual, const std::string &what) {
    const Host<T> got = fromDevice<T>(actual);
    ASSERT_EQ(dimsText(expected.dims), dimsText(got.dims)) << what;
    for (size_t n = 0; n < expected.data.size(); n++) {
        ASSERT_EQ(expected.data[n], got.data[n]) << what << ", element " << n;
    }
}

template <typename T>
T conjugated(const T &v) {
    // Must be if constexpr: real types have no re and im, and the discarded branch is not
    // instantiated for them.
    if constexpr (std::is_same_v<T, CFloat> || std::is_same_v<T, CDouble>) {
        return T{v.re, -v.im};
    } else {
        return v;
    }
}

template <typename T>
Host<T> transposeRef(const Host<T> &in, bool conjugate) {
    const Dims od{in.dims[1], in.dims[0], in.dims[2], in.dims[3]};
    return generate<T>(od, [&](dim_t i, dim_t j, dim_t k, dim_t l) {
        return conjugate ? conjugated(in(j, i, k, l)) : in(j, i, k, l);
    });
}

// r[k] names the input dimension that becomes output dimension k, and r must be a permutation of
// 0..3 or part of ids stays unset. With r = {2, 0, 1, 3}, output (a, b, c, d) reads in(b, c, a,
// d).
template <typename T>
Host<T> reorderRef(const Host<T> &in, const Dims &r) {
    Dims od;
    for (int k = 0; k < 4; k++) od[k] = in.dims[r[k]];
    return generate<T>(od, [&](dim_t a, dim_t b, dim_t c, dim_t d) {
        dim_t ids[4];
        const dim_t o[4] = {a, b, c, d};
        for (int k = 0; k < 4; k++) ids[r[k]] = o[k];
        return in(ids[0], ids[1], ids[2], ids[3]);
    });
}

// % keeps the sign of i, so n is added before the second %: wrap(-1, 5) is (-1 + 5) % 5 = 4. n
// must not be 0.
inline dim_t wrap(dim_t i, dim_t n) { return ((i % n) + n) % n; }

// Each output position looks back by s, so a positive shift moves elements to higher indices: with
// s = 1 over 5, position 0 takes element 4.
template <typename T>
Host<T> shiftRef(const Host<T> &in, const std::array<int, 4> &s) {
    return generate<T>(in.dims, [&](dim_t i, dim_t j, dim_t k, dim_t l) {
        return in(wrap(i - s[0], in.dims[0]), wrap(j - s[1], in.dims[1]),
                  wrap(k - s[2], in.dims[2]), wrap(l - s[3], in.dims[3]));
    });
}

template <typename T>
Host<T> tileRef(const Host<T> &in, const Dims &t) {
    const Dims od{in.dims[0] * t[0], in.dims[1] * t[1], in.dims[2] * t[2], in.dims[3] * t[3]};
    return generate<T>(od, [&](dim_t i, dim_t j, dim_t k, dim_t l) {
        return in(i % in.dims[0], j % in.dims[1], k % in.dims[2], l % in.dims[3]);
    });
}

// Needs at least one input, and inputs that agree in the other extents. The index along dim is
// reduced by each input passed over: with extents 3 and 2, index 4 becomes 1 in the second.
template <typename T>
Host<T> joinRef(int dim, const std::vector<Host<T>> &inputs) {
    Dims od = inputs[0].dims;
    od[dim] = 0;
    for (const Host<T> &h : inputs) od[dim] += h.dims[dim];
    return generate<T>(od, [&](dim_t i, dim_t j, dim_t k, dim_t l) {
        dim_t idx[4] = {i, j, k, l};
        for (const Host<T> &h : inputs) {
            if (idx[dim] < h.dims[dim]) return h(idx[0], idx[1], idx[2], idx[3]);
            idx[dim] -= h.dims[dim];
        }
        return T{};
    });
}

// Element (i, j, k, l) of an operand that repeats along its extents of 1.
template <typename T>
const T &broadcastAt(const Host<T> &h, dim_t i, dim_t j, dim_t k, dim_t l) {
    return h(h.dims[0] == 1 ? 0 : i, h.dims[1] == 1 ? 0 : j, h.dims[2] == 1 ? 0 : k,
             h.dims[3] == 1 ? 0 : l);
}

// A b8 condition with values 0, 1 and 2 (2 counts as true).
inline Host<Bool8> condition(const Dims &dims, int seed = 0) {
    return generate<Bool8>(dims, [&](dim_t i, dim_t j, dim_t k, dim_t l) {
        return Bool8{static_cast<unsigned char>((i + 2 * j + 3 * k + 5 * l + seed) % 3)};
    });
}

}  // namespace shapetest
