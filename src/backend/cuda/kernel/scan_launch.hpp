// What the scan launchers share: the grid of a plan and its folding. A
// device holds at most 65535 blocks along grid y; a longer logical grid y
// continues in grid z, and a kernel recovers its logical block row with
// scanBlockY(). The padding blocks of a folded grid lie beyond the last row
// of blocks, where the kernels' bounds tests stop them.
#pragma once

#include <scan_plan.hpp>

#include <launch.hpp>
#include <launch_check.hpp>

#include <cuda_runtime.h>

namespace cuda {
namespace kernel {

constexpr unsigned kScanMaxGridY = 65535;

inline dim3 scanGrid(const common::ScanPlan &plan) {
    const unsigned y = plan.gridY();
    const unsigned z = (y + kScanMaxGridY - 1) / kScanMaxGridY;
    return dim3(plan.gridX(), z > 1 ? kScanMaxGridY : y, z);
}

__device__ __forceinline__ unsigned scanBlockY() { return blockIdx.z * gridDim.y + blockIdx.y; }

}  // namespace kernel
}  // namespace cuda
