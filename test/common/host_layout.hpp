// Host reference of strided layouts: the elements a layout selects from a
// host buffer.
#pragma once

#include <ql/dim4.hpp>

#include <cstddef>
#include <vector>

namespace qltest {

// Element (i, j, k, l) of the layout is buffer[offset + i*s0 + j*s1 + k*s2 +
// l*s3]; the result lists them in column-major order.
template <typename T>
std::vector<T> gather(const std::vector<T> &buffer, const ql::dim4 &dims, dim_t offset,
                      const ql::dim4 &strides) {
    std::vector<T> out;
    for (dim_t l = 0; l < dims[3]; l++)
        for (dim_t k = 0; k < dims[2]; k++)
            for (dim_t j = 0; j < dims[1]; j++)
                for (dim_t i = 0; i < dims[0]; i++)
                    out.push_back(
                        buffer[static_cast<size_t>(offset + i * strides[0] + j * strides[1] +
                                                   k * strides[2] + l * strides[3])]);
    return out;
}

}  // namespace qltest
