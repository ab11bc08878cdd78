#include "ireduce.hpp"

#include "copy.hpp"
#include "kernel/ireduce.hpp"
#include "reduce_complex.hpp"

#include <ireduce_ops.hpp>
#include <reduce_geometry.hpp>

#include <cstdint>
#include <vector>

namespace opencl {
#include <ireduce_entry.inc>
}  // namespace opencl
