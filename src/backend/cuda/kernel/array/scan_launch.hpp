// The launch geometry of a scan plan: blocks of threads_x x threads_y over
// the plan's grid, with grid y beyond the device limit folded into grid x by
// the launch helper; a kernel recovers its block with foldedBlock.
#pragma once

#include <plans/scan_plan.hpp>

#include <kernel/launch.hpp>

namespace cuda {
namespace kernel {

inline LaunchGeometry scanGeometry(const common::ScanPlan &plan) {
    return blocksOver(dim3(plan.threads_x, plan.threads_y), plan.gridX(), plan.gridY());
}

}  // namespace kernel
}  // namespace cuda
