// The programs Boost.Compute builds, kept in the library's program store
// between processes. Boost.Compute builds each of its programs from source
// the first time a process needs it and keeps it only in its in-memory
// program cache; a build from source costs tens of milliseconds per program
// even when the OpenCL implementation has the binary cached, and one sort
// needs several programs. After a call site has run, the programs it made
// Boost.Compute build are written to the store, with a list of them filed
// under a digest of the device, the Boost.Compute version and the call site.
// Before the call site first runs in a later process, the listed programs
// are put back into Boost.Compute's cache from their binaries. A missing,
// damaged or refused file only means that Boost.Compute builds the program
// itself, as it would without the store.
#pragma once

#include "program_store.hpp"

#include <string>

namespace opencl {
namespace kernel {

// For the first call of site and variant on this thread and context: the
// store's lock for device-library calls, held while the call restores,
// builds and keeps its programs, so that no two processes build one program
// or read its binary side by side (see store::Lock); one that waits restores
// what the other kept. The lock is taken with the store off too. Later
// calls build nothing and get no lock. A first call is refused (see
// requireRoomToCompile) while the disk the compiler writes on is full.
store::Lock lockComputeCall(const char *site, const std::string &variant);
// Puts the programs kept for site into Boost.Compute's program cache of the
// active context and this thread, once per context and thread. A call whose
// programs depend on its arguments (a size, a line length) names them in
// variant: the programs that variant used last time are restored, and only
// when it has no list yet, all the programs kept for site.
void restoreComputePrograms(const char *site, const std::string &variant = std::string());
// Notes, for a variant without a settled list, where its call starts in the
// cache's use order: called after restoreComputePrograms, right before the
// call's work.
void markComputeCall(const char *site, const std::string &variant);
// Keeps the programs of Boost.Compute's cache of the active context on this
// thread from being released should the thread exit inside a device build
// (see DeviceBuildCall): called right before a call's work.
void keepComputeCacheAtExitInsideBuild();
// Keeps the programs Boost.Compute built since the last call on this thread
// and context, filed under site, and for a variant the list of the programs
// its call used.
void keepComputePrograms(const char *site, const std::string &variant = std::string());

// A group of calls on this thread, open for the life of the object: the
// programs every call of the group used the last time it ran are restored
// side by side when it opens, instead of one call's list after another's.
// The list is kept when the group closes, if each of its calls named the
// programs it used (a call with a variant) and nothing was thrown. name
// holds what selects the group's programs besides the device (types, sizes,
// directions). A group opened inside another is part of the outer one.
class ComputeGroup {
  public:
    explicit ComputeGroup(const std::string &name);
    ~ComputeGroup();
    ComputeGroup(const ComputeGroup &) = delete;
    ComputeGroup &operator=(const ComputeGroup &) = delete;

  private:
    bool outer_ = false;
    int exceptions_ = 0;
};

}  // namespace kernel
}  // namespace opencl
