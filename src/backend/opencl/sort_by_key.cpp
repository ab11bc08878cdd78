#include <sort.hpp>
#include <sort_driver.hpp>
#include <sort_types.hpp>

namespace opencl {
#include <sort_by_key_entry.inc>
}  // namespace opencl
