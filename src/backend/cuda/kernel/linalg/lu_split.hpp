// Launcher of the kernel that splits a packed LU factor.
#pragma once

#include <Param.hpp>
#include <types.hpp>

namespace cuda {
namespace kernel {

// Writes the unit lower factor (M x K) into lower and the upper factor
// (K x N) into upper from the packed M x N factor in, K = min(M, N), in
// every matrix of the batch; on the active device's stream.
template <typename T>
void lu_split(Param<T> lower, Param<T> upper, CParam<T> in);

}  // namespace kernel
}  // namespace cuda
