// Built programs kept on disk between processes. Building a program from
// source costs tens of milliseconds even when the OpenCL implementation has
// the binary cached (it preprocesses the source to find its cache entry);
// loading the binary the library kept itself costs about one. Each file
// holds one device binary, named and checked by a digest of everything that
// shapes it: the platform and its version, the device, its driver version,
// the source texts and the build options.
//
// The directory is QL_OPENCL_PROGRAM_CACHE when it is set ("0" turns the
// store off), else $XDG_CACHE_HOME/quelor/opencl or ~/.cache/quelor/opencl.
// Files are written under a temporary name and renamed into place, so
// processes sharing the directory never see half a file; a file whose
// header, length or checksum does not match is ignored and rebuilt.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace opencl {
namespace store {

// A 128-bit digest of the parts, each taken with its length.
struct Digest {
    uint64_t high = 0, low = 0;
    std::string hex() const;
};
Digest digestOf(const std::vector<std::string> &parts);

// The directory in use ("" when the store is off).
std::string directory();

// The binary kept for key, or an empty vector when there is none or it is
// damaged.
std::vector<unsigned char> load(const std::string &dir, const Digest &key);
// Keeps binary for key; failures (a read-only disk, no home) are ignored:
// the program is then built from source next time.
void save(const std::string &dir, const Digest &key, const std::vector<unsigned char> &binary);

}  // namespace store
}  // namespace opencl
