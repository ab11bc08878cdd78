// The default bound of what the freed buffers of a device whose memory is
// the host's keep for reuse: a share of the host memory the process may
// use, so that a loop's working set stays cached on a large machine and a
// small machine or a limited process is not crowded by buffers nobody uses.
#pragma once

#include <cstddef>
#include <string>

namespace common {

// The bound for `usable` bytes of host memory (0: not known): a sixteenth
// of it, and no less than 256 MiB unless that is more than a quarter of it;
// 256 MiB when it is not known.
size_t cacheBoundFor(size_t usable);

// The host memory the process may use: the least of the physical memory,
// the memory limit of its control group (and of every group above it) and
// its address-space and data limits (soft limits); 0 when none is known.
size_t usableHostMemory();

// The least memory limit of the control groups that `membership` (the text
// of /proc/self/cgroup) names, and of the groups above them, with the
// unified hierarchy mounted at `unified` and the memory controller's own
// hierarchy at `memory`; 0 when none is set.
size_t controlGroupLimit(const std::string &membership, const std::string &unified,
                         const std::string &memory);

// cacheBoundFor(usableHostMemory()).
size_t defaultCacheBound();

}  // namespace common
