// The guard bytes of the memory manager's guarded mode (QL_MEM_GUARD): a
// native buffer holds a front guard, then the exact bytes asked for, then a
// back guard, each guard byte a known value of its position. When the
// buffer is freed its guards are read back and compared; a write outside the
// bytes asked for (a kernel's one-past-the-end store) changes a guard byte
// and ends the process with a report on standard error, so that every test
// run in the mode fails at the buffer's free, whichever test held it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace common {

// The back guard reaches as far as the rounding of the ordinary mode (1024
// bytes), so any store that the rounding would have hidden lands in it.
constexpr size_t kBackGuardBytes = 1024;
// The front guard where the backend gives none of its own length: a multiple
// of the alignment of every native allocation the managers make.
constexpr size_t kFrontGuardBytes = 256;

// Byte i of a guard: never 0, and different from its neighbours, so that
// neither zeros nor a repeated byte written over it pass unseen.
unsigned char guardByte(size_t i);

// A guard's bytes, from the pattern's start.
std::vector<unsigned char> guardPattern(size_t bytes);

// Where the guards of a buffer of `bytes` bytes differ from the pattern: the
// text that says how many bytes before its start and after its end were
// overwritten and at which offsets from its first byte, or empty when both
// guards are intact. front holds the guard before the buffer, back the one
// after it, each as read from memory.
std::string guardDamage(const std::vector<unsigned char> &front,
                        const std::vector<unsigned char> &back, size_t bytes);

// Reports damage found in the guards of a buffer of `bytes` bytes on standard
// error, with what `damage` says, and aborts the process.
[[noreturn]] void reportGuardDamage(const void *buffer, size_t bytes, int device,
                                    const std::string &damage);

}  // namespace common
