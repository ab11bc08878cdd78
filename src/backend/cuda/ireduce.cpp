#include <ireduce.hpp>

#include <copy.hpp>
#include <kernel/ireduce.hpp>
#include <kernel/reduce.hpp>

#include <ireduce_ops.hpp>
#include <reduce_geometry.hpp>

#include <cstdint>
#include <vector>

namespace cuda {
#include <ireduce_entry.inc>
}  // namespace cuda
