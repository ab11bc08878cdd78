// Serial host references of the scans and of where, for the suites of both
// libraries: one loop along each line, in order.
#pragma once

#include <ql/defines.h>

#include <cstdint>
#include <type_traits>
#include <vector>

namespace qltest {

// The inclusive scan of a dense column-major array of extents dims along
// dim: out[i] = combine(out[i - 1 along dim], load(in[i])). combine is
// called with the running value first.
template <typename To, typename Ti, typename Load, typename Combine>
std::vector<To> serialScan(const std::vector<Ti> &in, const dim_t dims[4], int dim, Load load,
                           Combine combine) {
    std::vector<To> out(in.size());
    dim_t stride = 1;
    for (int k = 0; k < dim; k++) stride *= dims[k];
    const dim_t n = dims[dim];
    for (size_t i = 0; i < in.size(); i++) {
        const dim_t pos = (static_cast<dim_t>(i) / stride) % n;
        const To v = load(in[i]);
        out[i] = pos == 0 ? v : combine(out[i - static_cast<size_t>(stride)], v);
    }
    return out;
}

// The sum of two integers as their type wraps, without signed overflow.
template <typename T>
T wrappingAdd(T a, T b) {
    if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
        using U = std::make_unsigned_t<T>;
        return static_cast<T>(static_cast<U>(static_cast<U>(a) + static_cast<U>(b)));
    } else {
        return static_cast<T>(a + b);
    }
}

// The linear indices, ascending, of the elements for which nonZero holds.
template <typename T, typename NonZero>
std::vector<unsigned> serialWhere(const std::vector<T> &in, NonZero nonZero) {
    std::vector<unsigned> out;
    for (size_t i = 0; i < in.size(); i++) {
        if (nonZero(in[i])) out.push_back(static_cast<unsigned>(i));
    }
    return out;
}

}  // namespace qltest
