// The process's address-space limit (RLIMIT_AS) and the room it leaves: a
// process that a batch system or a shell runs under `ulimit -v` meets it
// long before the machine's memory runs out, and a refusal for want of host
// memory says so.
#pragma once

#include <cstddef>
#include <string>

namespace common {

// The soft limit of the process's address space in bytes; 0 when there is
// none.
size_t addressSpaceLimit();

// The address space the process maps now, in bytes (/proc/self/statm).
size_t addressSpaceUsed();

// What a refusal for want of host memory adds when the process runs under an
// address-space limit: "; the process's address-space limit (RLIMIT_AS) is
// N MB, M MB of it free" (MB of 2^20 bytes); empty without a limit.
std::string addressLimitNote();

}  // namespace common
