#include <sort.hpp>
#include <sort_driver.hpp>
#include <sort_types.hpp>

namespace opencl {
#include <sort_entry.inc>
}  // namespace opencl
