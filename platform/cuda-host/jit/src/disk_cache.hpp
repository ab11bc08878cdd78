// The stand-in's kernel cache on disk, as a device driver keeps the machine
// code of the kernels it compiled: a later process that links the same inputs
// gets the linked image, and the JIT gets the machine code of an image it
// compiled before, instead of linking, optimising and compiling again (tens
// of milliseconds per kernel).
//
// An entry is used only when it is whole: an image must parse as bitcode and
// machine code as an object file, else it is made again and written over.
//
// Each file holds one entry, named and checked by a digest of everything that
// shapes it: the stand-in library itself (its file, size and time, so that a
// rebuilt stand-in never reads what an older one wrote), the LLVM version,
// the host machine the code is compiled for (triple, CPU, features) and the
// entry's own inputs. Files are written under a temporary name and renamed
// into place, so processes sharing the directory never see half a file; a
// file whose header, length, key or checksum does not match is ignored and
// written again. Only successful links and compiles are kept: every check
// of the link runs on the inputs it is first given.
//
// The directory is QL_CUDAHOST_JIT_CACHE when it is set ("0" turns the cache
// off), else $XDG_CACHE_HOME/quelor/cuda-host-jit or
// ~/.cache/quelor/cuda-host-jit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qljit {
namespace disk {

// A 128-bit digest of parts added in order, each taken with its length.
class Digest {
  public:
    Digest &add(std::string_view part);
    uint64_t high() const { return high_; }
    uint64_t low() const { return low_; }
    // The final digest of what was added (the object can go on adding).
    Digest done() const;
    std::string hex() const;
    // The digest of the two halves a file names (for the tests).
    static Digest of(uint64_t high, uint64_t low);

  private:
    uint64_t high_ = 0x243f6a8885a308d3ull, low_ = 0x13198a2e03707344ull, length_ = 0;
};

// The digest of the stand-in build and the host machine, the start of every
// key.
const Digest &identity();

// The directory in use ("" when the cache is off).
std::string directory();

// The bytes kept for key (a done() digest), or false when there is none or
// its file is damaged or belongs to another key.
bool load(const std::string &dir, const Digest &key, std::string &bytes);
// Keeps bytes for key; failures (a read-only disk, no home) are ignored.
void save(const std::string &dir, const Digest &key, std::string_view bytes);

// Kept entries found by load since the process started, for the tests.
size_t hitCount();

}  // namespace disk
}  // namespace qljit
