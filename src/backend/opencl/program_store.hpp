// Built programs kept on disk between processes. Building a program from
// source costs tens of milliseconds even when the OpenCL implementation has
// the binary cached (it preprocesses the source to find its cache entry);
// loading the binary the library kept itself costs about one. Each file
// holds one device binary, named and checked by a digest of everything that
// shapes it: the platform and its version, the device, its driver version,
// the OpenCL implementation's compiler settings in the environment
// (compilerSettings), the source texts and the build options.
//
// The directory is QL_OPENCL_PROGRAM_CACHE when it is set ("0" turns the
// store off), else $XDG_CACHE_HOME/quelor/opencl or ~/.cache/quelor/opencl.
// Files are written under a temporary name and renamed into place, so
// processes sharing the directory never see half a file; a file whose
// header, length or checksum does not match is ignored and rebuilt.
#pragma once

#include <chrono>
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

// The variables of the environment through which PoCL, the CPU platform,
// changes the code it compiles: its extra compiler options and the settings
// of its work-group compilation. A binary built under one value is not the
// binary of another (with POCL_EXTRA_BUILD_FLAGS=-cl-fast-relaxed-math a NaN
// compares equal to itself), so every key of the store takes them.
extern const char *const kCompilerSettings[9];

// "NAME=value" for each variable of kCompilerSettings that is set and not
// empty, in the list's order. The tokens -w of POCL_EXTRA_BUILD_FLAGS, which
// only silence warnings (the library sets that value itself, see
// platform.cpp), are left out, so that the binaries of a process that asks
// for build logs and of one that does not are one.
std::vector<std::string> compilerSettings();

// The binary kept for key, or an empty vector when there is none, it is
// damaged, or it is not this user's alone: a file that another user owns or
// can write, or one in a folder that another user can write, is never
// loaded (a shared folder's entries are built afresh, and nothing is kept
// there).
std::vector<unsigned char> load(const std::string &dir, const Digest &key);
// Keeps binary for key; failures (a read-only disk, no home) are ignored:
// the program is then built from source next time.
void save(const std::string &dir, const Digest &key, const std::vector<unsigned char> &binary);

// The directory PoCL compiles in and keeps its kernel cache, as PoCL
// chooses it: POCL_CACHE_DIR when it is set, else $XDG_CACHE_HOME/pocl/kcache,
// ~/.cache/pocl/kcache or /tmp/pocl/kcache.
std::string poclCacheDirectory();

// Creates every missing directory of path, private to the user; whether
// path is a directory afterwards.
bool makeDirectories(const std::string &path);

// Where the lock files of Lock are kept: beside the user's cache
// ($XDG_CACHE_HOME/quelor/locks or ~/.cache/quelor/locks), not in the store,
// so that processes keeping their programs in different stores still take
// turns on the OpenCL implementation's cache they share; the store's
// directory when there is no such place.
std::string lockDirectory();

// Holds, while it lives, one of kLockStripes lock files of the directory,
// chosen by key: processes and threads that build the same program take
// turns. PoCL's on-disk kernel cache is not safe for two processes that
// build one program and read its binary at the same moment (a read of the
// binary can crash inside the implementation), and the one that waits then
// finds the program in the store instead of building it again. Without a
// directory, or when the lock file cannot be opened, it holds nothing. A
// cache never stops a process's work: the wait for another holder ends
// after kLongestWait, and at once when the holder is a stopped process (a
// job-control stop, SIGSTOP, a debugger's tracing stop), which could keep
// the lock for ever; the lock then holds nothing and the caller builds as
// it would without one. A holder that outlasted the longest wait (one that
// runs but hangs) is remembered: later waits of the process for that same
// holder end at once. A holder the process cannot see (one of another pid
// namespace, a container sharing the folder) cannot be told stopped, hung or
// building, and is waited for each time: the first wait for one that lasts
// 2 s (or the longest wait) says so once on stderr, naming the lock file, as
// the first wait that a seen holder outlasts does.
class Lock {
  public:
    static constexpr unsigned kLockStripes = 64;
    static constexpr std::chrono::seconds kLongestWait{30};
    // Tests shorten the longest wait in-process; kLongestWait restores it.
    static void setLongestWaitForTesting(std::chrono::milliseconds wait);
    Lock() = default;
    Lock(const std::string &dir, const Digest &key);
    Lock(Lock &&other) noexcept;
    Lock &operator=(Lock &&other) noexcept;
    Lock(const Lock &) = delete;
    Lock &operator=(const Lock &) = delete;
    ~Lock();
    bool held() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

}  // namespace store
}  // namespace opencl
