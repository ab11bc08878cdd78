// Host references of the indexing and assignment tests: the positions a
// sequence or an index array selects and the gather and scatter over them.
#pragma once

#include "api/api_test_util.hpp"

#include <ql/index.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace apitest {

using Positions = std::vector<dim_t>;

// The fold of an index value into 0 .. len - 1: reflected past the end,
// counted from the start below it (-1 names 0).
inline dim_t foldIndex(std::int64_t v, dim_t len) {
    if (v >= 0 && v < len) return v;
    if (v >= len) return len - 1 - v % len;
    return (-v - 1) % len;
}

// The positions a sequence selects along an extent.
inline Positions seqPositions(const ql_seq &s, dim_t extent) {
    if (s.step == 0 && s.begin == 1 && s.end == 1) {
        Positions all(static_cast<size_t>(extent));
        for (dim_t i = 0; i < extent; i++) all[static_cast<size_t>(i)] = i;
        return all;
    }
    const double b = s.begin <= -1 ? s.begin + extent : s.begin;
    const double e = s.end <= -1 ? s.end + extent : s.end;
    Positions out;
    for (double p = b; s.step > 0 ? p <= e : p >= e; p += s.step)
        out.push_back(static_cast<dim_t>(p));
    return out;
}

// A dense host array of up to four dimensions.
template <typename T>
struct HostArray {
    std::vector<T> values;
    std::array<dim_t, 4> dims{1, 1, 1, 1};

    dim_t at(dim_t i0, dim_t i1, dim_t i2, dim_t i3) const {
        return i0 + dims[0] * (i1 + dims[1] * (i2 + dims[2] * i3));
    }
};

template <typename T>
HostArray<T> hostSequence(std::vector<dim_t> dims, int seed = 0) {
    HostArray<T> a;
    for (size_t i = 0; i < dims.size(); i++) a.dims[i] = dims[i];
    a.values =
        sequence<T>(static_cast<size_t>(a.dims[0] * a.dims[1] * a.dims[2] * a.dims[3]), seed);
    return a;
}

template <typename T>
Handle deviceCopy(const HostArray<T> &a) {
    return hostArray<T>(a.values, {a.dims[0], a.dims[1], a.dims[2], a.dims[3]});
}

// out(g0, g1, g2, g3) = in(pos[0][g0], ..., pos[3][g3]).
template <typename T>
HostArray<T> hostGather(const HostArray<T> &in, const std::array<Positions, 4> &pos) {
    HostArray<T> out;
    for (int d = 0; d < 4; d++) out.dims[d] = static_cast<dim_t>(pos[d].size());
    for (dim_t i3 = 0; i3 < out.dims[3]; i3++)
        for (dim_t i2 = 0; i2 < out.dims[2]; i2++)
            for (dim_t i1 = 0; i1 < out.dims[1]; i1++)
                for (dim_t i0 = 0; i0 < out.dims[0]; i0++)
                    out.values.push_back(in.values[static_cast<size_t>(
                        in.at(pos[0][i0], pos[1][i1], pos[2][i2], pos[3][i3]))]);
    return out;
}

// out(pos[0][g0], ..., pos[3][g3]) = rhs(g0, g1, g2, g3), in place.
template <typename T>
void hostScatter(HostArray<T> &out, const std::array<Positions, 4> &pos,
                 const std::vector<T> &rhs) {
    size_t k = 0;
    for (dim_t p3 : pos[3])
        for (dim_t p2 : pos[2])
            for (dim_t p1 : pos[1])
                for (dim_t p0 : pos[0])
                    out.values[static_cast<size_t>(out.at(p0, p1, p2, p3))] = rhs[k++];
}

// The positions of an index array's values along an extent.
inline Positions foldedPositions(const std::vector<std::int64_t> &values, dim_t len) {
    Positions out;
    for (std::int64_t v : values) out.push_back(foldIndex(v, len));
    return out;
}

// Every position of an extent.
inline Positions allPositions(dim_t extent) { return seqPositions(ql_seq{1, 1, 0}, extent); }

inline ql_index_t seqIndexer(ql_seq s) {
    ql_index_t r{};
    r.target.sequence = s;
    r.is_sequence = true;
    return r;
}

inline ql_index_t arrayIndexer(ql_array idx) {
    ql_index_t r{};
    r.target.array = idx;
    r.is_sequence = false;
    return r;
}

template <typename T>
void expectArray(const HostArray<T> &want, ql_array got, const std::string &what) {
    EXPECT_EQ(std::vector<dim_t>(want.dims.begin(), want.dims.end()), dimsOf(got)) << what;
    EXPECT_EQ(want.values, readBack<T>(got)) << what;
}

}  // namespace apitest
