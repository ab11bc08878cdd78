#include "pocl_cache.hpp"

#include "platform.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace opencl {

namespace {

bool isSet(const char *value) { return value != nullptr && value[0] != '\0'; }

// The name PoCL gives its platform, and the platform kind qlcl_get_platform
// gives it.
constexpr const char *kPoclPlatformName = "Portable Computing Language";
constexpr int kPoclPlatformKind = 5;

}  // namespace

std::string poclCacheFolder(const char *cacheDir, const char *xdgCacheHome, const char *home) {
    if (isSet(cacheDir)) return cacheDir;
    if (isSet(xdgCacheHome)) return std::string(xdgCacheHome) + "/pocl";
    // An empty HOME counts as set: PoCL then tries "/.cache/pocl".
    if (home != nullptr) return std::string(home) + "/.cache/pocl";
    return "/tmp/pocl";
}

std::string poclKernelCacheFolder(const char *cacheDir, const char *xdgCacheHome,
                                  const char *home) {
    if (isSet(cacheDir)) return cacheDir;
    return poclCacheFolder(nullptr, xdgCacheHome, home) + "/kcache";
}

std::string cacheFolderFault(const std::string &folder) {
    if (folder.empty()) return "";
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::exists(folder, ec)) {
        fs::create_directories(folder, ec);
        if (ec) return ec.message();
    }
    if (!fs::is_directory(folder, ec)) return std::strerror(ENOTDIR);
    if (access(folder.c_str(), W_OK | X_OK) != 0) return std::strerror(errno);
    return "";
}

std::string missingDeviceCause(const std::vector<std::string> &platformNames) {
    bool pocl = false;
    for (const std::string &name : platformNames)
        pocl = pocl || name.find(kPoclPlatformName) != std::string::npos;
    if (!pocl) return "";
    const std::string folder = poclCacheFolder(std::getenv("POCL_CACHE_DIR"),
                                               std::getenv("XDG_CACHE_HOME"), std::getenv("HOME"));
    const std::string fault = cacheFolderFault(folder);
    if (fault.empty()) return "";
    return ": the platform PoCL offers no device when it cannot make or write its kernel cache "
           "folder, and \"" +
           folder + "\" cannot serve (" + fault +
           "); set POCL_CACHE_DIR to a folder that can be written";
}

std::string compilerFolderCause() {
    try {
        if (activePlatformKind() != kPoclPlatformKind) return "";
        const std::string folder = poclKernelCacheFolder(
            std::getenv("POCL_CACHE_DIR"), std::getenv("XDG_CACHE_HOME"), std::getenv("HOME"));
        const std::string fault = cacheFolderFault(folder);
        if (fault.empty()) return "";
        return "; the platform PoCL compiles every program in its kernel cache folder \"" + folder +
               "\", which cannot be used (" + fault +
               "); set POCL_CACHE_DIR to a folder that can be written";
    } catch (...) {
        return "";
    }
}

}  // namespace opencl
