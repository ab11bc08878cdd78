#include <ireduce.hpp>

#include <copy.hpp>
#include <kernel/ireduce.hpp>

#include <ireduce_ops.hpp>
#include <reduce_geometry.hpp>

namespace cuda {
#include <ireduce_entry.inc>
}  // namespace cuda
