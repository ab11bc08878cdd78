// Why an OpenCL platform may offer no device: PoCL, the CPU platform, offers
// none when it cannot make or write the folder of its kernel cache, and then
// "No OpenCL devices found" alone leaves the user guessing.
#pragma once

#include <string>
#include <vector>

namespace opencl {

// The folder of PoCL's kernel cache by PoCL's rule, from the values of
// POCL_CACHE_DIR, XDG_CACHE_HOME and HOME (null or empty when unset): the
// first, else $XDG_CACHE_HOME/pocl, else $HOME/.cache/pocl; empty when none
// is set.
std::string poclCacheFolder(const char *cacheDir, const char *xdgCacheHome, const char *home);

// Why folder cannot serve as PoCL's cache (the system's reason when it
// cannot be made or is not a folder that can be written), or empty when it
// can, or when folder is empty.
std::string cacheFolderFault(const std::string &folder);

// What a refusal for want of a device adds after "No OpenCL devices found",
// given the names of the platforms found: when one is PoCL and its cache
// folder (from this process's environment) is at fault, that folder, the
// system's reason and what to set; otherwise nothing.
std::string missingDeviceCause(const std::vector<std::string> &platformNames);

}  // namespace opencl
