#include <sort.hpp>
#include <sort_driver.hpp>
#include <sort_types.hpp>

namespace cuda {
#include <sort_by_key_entry.inc>
}  // namespace cuda
