// Host references of the sorts: std::stable_sort of every line along a
// dimension, in the total order that puts NaN after every number (ascending)
// or before it (descending).
#pragma once

#include "shape_util.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <type_traits>

namespace sorttest {

using namespace shapetest;

// The key as a sortable number (b8 keys compare by their byte).
template <typename T>
auto keyValue(const T &v) {
    if constexpr (std::is_same_v<T, Bool8>)
        return v.v;
    else
        return v;
}

template <typename T>
bool isNaN(const T &v) {
    if constexpr (std::is_floating_point_v<T>)
        return std::isnan(v);
    else
        return false;
}

template <typename T>
bool before(const T &a, const T &b, bool asc) {
    if (asc) return isNaN(b) ? !isNaN(a) : keyValue(a) < keyValue(b);
    return isNaN(a) ? !isNaN(b) : keyValue(a) > keyValue(b);
}

// Equal, with NaN equal to NaN.
template <typename T>
bool same(const T &a, const T &b) {
    return (isNaN(a) && isNaN(b)) || a == b;
}

// For every element of the result, the position along dim of its source:
// the stable sort of each line of keys.
template <typename T>
Host<unsigned> sortPositions(const Host<T> &keys, unsigned dim, bool asc) {
    Host<unsigned> pos;
    pos.dims = keys.dims;
    pos.data.resize(keys.data.size());
    const dim_t len = keys.dims[dim];
    Dims outer = keys.dims;
    outer[dim] = 1;
    for (dim_t l = 0; l < outer[3]; l++)
        for (dim_t k = 0; k < outer[2]; k++)
            for (dim_t j = 0; j < outer[1]; j++)
                for (dim_t i = 0; i < outer[0]; i++) {
                    auto at = [&](dim_t p) {
                        dim_t c[4] = {i, j, k, l};
                        c[dim] = p;
                        return keys.at(c[0], c[1], c[2], c[3]);
                    };
                    std::vector<unsigned> order(static_cast<size_t>(len));
                    std::iota(order.begin(), order.end(), 0u);
                    std::stable_sort(order.begin(), order.end(), [&](unsigned a, unsigned b) {
                        return before(keys.data[at(a)], keys.data[at(b)], asc);
                    });
                    for (dim_t p = 0; p < len; p++) pos.data[at(p)] = order[p];
                }
    return pos;
}

// in reordered along dim by positions.
template <typename T>
Host<T> applyPositions(const Host<T> &in, const Host<unsigned> &pos, unsigned dim) {
    return generate<T>(in.dims, [&](dim_t i, dim_t j, dim_t k, dim_t l) {
        dim_t c[4] = {i, j, k, l};
        c[dim] = pos(i, j, k, l);
        return in(c[0], c[1], c[2], c[3]);
    });
}

template <typename T>
void expectSame(const Host<T> &expected, ql_array actual, const std::string &what) {
    const Host<T> got = fromDevice<T>(actual);
    ASSERT_EQ(dimsText(expected.dims), dimsText(got.dims)) << what;
    for (size_t n = 0; n < expected.data.size(); n++)
        ASSERT_TRUE(same(expected.data[n], got.data[n]))
            << what << ", element " << n << ": " << expected.data[n] << " expected, got "
            << got.data[n];
}

}  // namespace sorttest
