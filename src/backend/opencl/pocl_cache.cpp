#include "pocl_cache.hpp"

#include "platform.hpp"

#include <core/err_common.hpp>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <pthread.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace opencl {

namespace {

bool isSet(const char *value) { return value != nullptr && value[0] != '\0'; }

// The name PoCL gives its platform, and the platform kind qlcl_get_platform
// gives it.
constexpr const char *kPoclPlatformName = "Portable Computing Language";
constexpr int kPoclPlatformKind = 5;

bool namesPocl(const std::vector<std::string> &platformNames) {
    for (const std::string &name : platformNames)
        if (name.find(kPoclPlatformName) != std::string::npos) return true;
    return false;
}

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

namespace {

// The system's reason (an errno value) why folder cannot serve as a folder
// PoCL writes in, or 0 when it can. Missing folders are made as PoCL makes
// them, private to the user, so that none is refused later for being open
// to others.
int folderWriteError(const std::string &folder) {
    for (size_t at = 1; at <= folder.size(); ++at) {
        if (at < folder.size() && folder[at] != '/') continue;
        if (mkdir(folder.substr(0, at).c_str(), 0700) != 0 && errno != EEXIST) return errno;
    }
    struct stat st {};
    if (stat(folder.c_str(), &st) != 0) return errno;
    if (!S_ISDIR(st.st_mode)) return ENOTDIR;
    if (access(folder.c_str(), W_OK | X_OK) != 0) return errno;
    return 0;
}

// Why an existing folder PoCL would keep kernels in is not to be trusted,
// or empty: kernels planted there would run as this process's, and give
// wrong answers with no error. What is not a folder is PoCL's to refuse.
std::string untrustedFolderFault(const std::string &folder) {
    struct stat st {};
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return "";
    if (st.st_uid != geteuid()) return "it belongs to another user";
    if ((st.st_mode & 022) != 0) return "users other than its owner can write it";
    return "";
}

// The private folder this process made for PoCL, removed at exit by the
// process that made it. Plain storage: an atexit handler may run after the
// static objects made before its registration are gone.
char privateFolder[4096];
pid_t privateFolderMaker = 0;

void removePrivateFolder() {
    if (privateFolder[0] == '\0' || getpid() != privateFolderMaker) return;
    std::error_code ec;
    std::filesystem::remove_all(privateFolder, ec);
}

// A new folder of this process's own for PoCL, under the user's runtime
// folder, else the temporary folder TMPDIR names, else /tmp; empty when
// none can be made.
std::string makePrivateFolder() {
    std::vector<std::string> bases;
    for (const char *name : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
        const char *value = std::getenv(name);
        if (isSet(value) && value[0] == '/') bases.push_back(value);
    }
    bases.push_back("/tmp");
    for (const std::string &base : bases) {
        std::string name = base + "/quelor-pocl-XXXXXX";
        if (name.size() >= sizeof privateFolder || mkdtemp(&name[0]) == nullptr) continue;
        std::snprintf(privateFolder, sizeof privateFolder, "%s", name.c_str());
        privateFolderMaker = getpid();
        std::atexit(removePrivateFolder);
        return name;
    }
    return "";
}

}  // namespace

std::string cacheFolderFault(const std::string &folder) {
    if (folder.empty()) return "";
    const int error = folderWriteError(folder);
    return error == 0 ? "" : std::strerror(error);
}

std::string prepareCacheFolder(const std::vector<std::string> &platformNames) {
    if (!namesPocl(platformNames)) return "";
    const char *cacheDir = std::getenv("POCL_CACHE_DIR");
    const char *xdg = std::getenv("XDG_CACHE_HOME");
    const char *home = std::getenv("HOME");
    // The folder over the kernel cache first: whoever can change it can
    // put a kernel cache of their own in its place.
    std::vector<std::string> folders;
    if (!isSet(cacheDir)) folders.push_back(poclCacheFolder(nullptr, xdg, home));
    const std::string kernels = poclKernelCacheFolder(cacheDir, xdg, home);
    folders.push_back(kernels);
    const auto refusal = [](const std::string &folder, const std::string &fault) {
        return "The platform PoCL keeps the kernels it compiles in its kernel cache folder \"" +
               folder + "\", which cannot be used (" + fault +
               "); set POCL_CACHE_DIR to a folder of this user's own that can be written";
    };
    for (const std::string &folder : folders) {
        const std::string fault = untrustedFolderFault(folder);
        if (!fault.empty()) return refusal(folder, fault);
    }
    // A folder on a read-only disk or without the user's write permission:
    // PoCL compiles in a private folder instead. Any other fault (a file in
    // the way) is PoCL's to refuse.
    const int error = folderWriteError(kernels);
    if (error != EROFS && error != EACCES && error != EPERM) return "";
    const std::string own = makePrivateFolder();
    if (own.empty()) return refusal(kernels, std::strerror(error));
    ::setenv("POCL_CACHE_DIR", own.c_str(), 1);
    return "";
}

std::string missingDeviceCause(const std::vector<std::string> &platformNames) {
    if (!namesPocl(platformNames)) return "";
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

namespace {

void *returnAtOnce(void *) { return nullptr; }

// PoCL links the code it compiles with a linker it runs as a process of its
// own, and ends the process when that cannot start (past the thread and
// process limit of the user, RLIMIT_NPROC, or of the cgroup). A thread,
// which those limits count as they count processes, is started and joined
// first; it asks for a small stack of its own (1 MiB) and allocates nothing, so
// that it measures the count of tasks and not the room of the default
// stack. Refused with QL_ERR_RUNTIME when it cannot start; work says what
// PoCL would link.
void requireTaskForLinker(const char *work) {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return;
    pthread_attr_setstacksize(&attributes, size_t(1) << 20);
    pthread_t thread;
    const int failure = pthread_create(&thread, &attributes, returnAtOnce, nullptr);
    pthread_attr_destroy(&attributes);
    if (failure == 0) {
        pthread_join(thread, nullptr);
        return;
    }
    // A stack too small for the threads' storage of this process tells
    // nothing of the limit.
    if (failure == EINVAL) return;
    char message[512];
    std::snprintf(message, sizeof message,
                  "The platform PoCL %s with a linker it runs as a new process, and the process "
                  "cannot start another thread or process now (%s); call again once threads are "
                  "free",
                  work, std::strerror(failure));
    QL_ERROR(message, QL_ERR_RUNTIME);
}

// Refuses, with QL_ERR_RUNTIME, what writes in the folder PoCL compiles in
// while its disk has less than a build's room, or while its linker could
// not start (requireTaskForLinker); work says what PoCL writes there.
void requireBuildRoomFor(const char *work, const char *linked) {
    try {
        if (activePlatformKind() != kPoclPlatformKind) return;
    } catch (...) {
        return;
    }
    requireTaskForLinker(linked);
    const std::string folder = poclKernelCacheFolder(
        std::getenv("POCL_CACHE_DIR"), std::getenv("XDG_CACHE_HOME"), std::getenv("HOME"));
    struct statvfs disk {};
    if (statvfs(folder.c_str(), &disk) != 0) return;
    const unsigned long long room = static_cast<unsigned long long>(disk.f_bavail) * disk.f_frsize;
    // A file system that reports no count of files has no limit on them.
    const bool files = disk.f_files == 0 || disk.f_favail >= kBuildFiles;
    if (room >= kBuildRoom && files) return;
    char message[1024];
    std::snprintf(message, sizeof message,
                  "The platform PoCL %s in its kernel cache folder \"%s\", "
                  "whose disk has too little room left for a build (%s: %llu KiB free, %llu KiB "
                  "needed%s); make room there or set POCL_CACHE_DIR to a folder on a disk with "
                  "room",
                  work, folder.c_str(), std::strerror(ENOSPC), room >> 10, kBuildRoom >> 10,
                  files ? "" : ", and no more files can be made");
    QL_ERROR(message, QL_ERR_RUNTIME);
}

}  // namespace

void requireRoomToCompile() {
    requireBuildRoomFor("compiles every program", "links every program it builds");
}

void requireRoomToLink() {
    requireBuildRoomFor(
        "links a kernel's code for each work-group size when the kernel first runs at it, and "
        "writes it",
        "links a kernel's code for each work-group size when the kernel first runs at it");
}

}  // namespace opencl
