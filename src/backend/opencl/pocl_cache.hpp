// Why an OpenCL platform may offer no device: PoCL, the CPU platform, offers
// none when it cannot make or write the folder of its kernel cache, and then
// "No OpenCL devices found" alone leaves the user guessing.
#pragma once

#include <string>
#include <vector>

namespace opencl {

// The folder of PoCL's kernel cache by PoCL's rule, from the values of
// POCL_CACHE_DIR, XDG_CACHE_HOME and HOME (null when unset): the first when
// it is not empty, else $XDG_CACHE_HOME/pocl when that is not empty, else
// $HOME/.cache/pocl when HOME is set, even to "" (then "/.cache/pocl", which
// a user other than root cannot make), else /tmp/pocl.
std::string poclCacheFolder(const char *cacheDir, const char *xdgCacheHome, const char *home);

// The folder PoCL compiles in and keeps its kernel cache (its kcache), by
// PoCL's rule from the same values: a POCL_CACHE_DIR that is not empty, else
// the folder of poclCacheFolder and "/kcache".
std::string poclKernelCacheFolder(const char *cacheDir, const char *xdgCacheHome, const char *home);

// Why folder cannot serve as PoCL's cache (the system's reason when it
// cannot be made or is not a folder that can be written), or empty when it
// can, or when folder is empty.
std::string cacheFolderFault(const std::string &folder);

// What a refusal for want of a device adds after "No OpenCL devices found",
// given the names of the platforms found: when one is PoCL and its cache
// folder (from this process's environment) is at fault, that folder, the
// system's reason and what to set; otherwise nothing.
std::string missingDeviceCause(const std::vector<std::string> &platformNames);

// What a failed build adds to its text when the active device's platform is
// PoCL and the folder it compiles in (from this process's environment)
// cannot be used: PoCL writes every program there before it compiles it, so
// with a folder it cannot write (a read-only cache, however warm) every
// build fails, with only "failed to build the program" in its log. The
// folder, the system's reason and what to set; otherwise nothing. Never
// throws.
std::string compilerFolderCause();

}  // namespace opencl
