#include <sort.hpp>
#include <sort_driver.hpp>
#include <sort_types.hpp>

namespace cuda {
#include <sort_entry.inc>
}  // namespace cuda
