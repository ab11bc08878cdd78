// Small helpers of the shared core.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace common {

// The variable's value; unset, empty and unreadable all give "".
std::string readEnvironment(const std::string &name);

// The smallest power of two at or above v in 32-bit arithmetic (0 gives 0).
unsigned nextPowerOfTwo(unsigned v);

// Total physical memory of the host in bytes.
size_t physicalHostMemory();

std::string toDecimalString(std::uint64_t v);

}  // namespace common
