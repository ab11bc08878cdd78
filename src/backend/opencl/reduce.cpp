#include "reduce.hpp"

#include "copy.hpp"
#include "kernel/reduce.hpp"

#include <reduce_geometry.hpp>
#include <reduce_ops.hpp>

namespace opencl {
#include <reduce_entry.inc>
}  // namespace opencl
