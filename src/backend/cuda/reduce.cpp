#include <reduce.hpp>

#include <copy.hpp>
#include <kernel/reduce.hpp>

#include <reduce_geometry.hpp>
#include <reduce_ops.hpp>

namespace cuda {
#include <reduce_entry.inc>
}  // namespace cuda
