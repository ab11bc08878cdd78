#include "pocl_cache.hpp"

#include "linker_tasks.hpp"
#include "platform.hpp"

#include <core/err_common.hpp>
#include <core/task_room.hpp>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pthread.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/resource.h>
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

// Why users other than uid can write what the group gid may write, or
// empty when uid is the group's one member: every account whose own group
// it is is uid's, every member it lists is uid, and it has a member. Such a
// group (one group per user, as useradd makes by default) lets no one else
// write; a group of no member at all is one that programs run with.
std::string groupWriteFault(gid_t gid, uid_t uid) {
    std::vector<char> buffer(1 << 15);
    struct group grp {};
    struct group *grpFound = nullptr;
    if (getgrgid_r(gid, &grp, buffer.data(), buffer.size(), &grpFound) != 0 || grpFound == nullptr)
        return "its group " + std::to_string(gid) + " is not known to the system";
    const std::string others = "its group \"" + std::string(grp.gr_name) + "\"";
    std::vector<std::string> listed;
    for (char **name = grp.gr_mem; *name != nullptr; ++name) listed.push_back(*name);
    struct passwd entry {};
    struct passwd *found = nullptr;
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
        return "its owner " + std::to_string(uid) + " is not known to the system";
    bool member = false;
    for (const std::string &name : listed) {
        if (name != entry.pw_name) return others + " has members other than its owner";
        member = true;
    }
    // The accounts whose own group it is, which the group need not list.
    std::string fault;
    setpwent();
    for (;;) {
        const int error = getpwent_r(&entry, buffer.data(), buffer.size(), &found);
        if (error == ENOENT) break;
        if (error != 0 || found == nullptr) {
            fault = "the system's accounts cannot be read";
            break;
        }
        if (entry.pw_gid != gid) continue;
        if (entry.pw_uid != uid) {
            fault = others + " has members other than its owner";
            break;
        }
        member = true;
    }
    endpwent();
    if (fault.empty() && !member)
        fault = others + " has no member, and programs that run with it can";
    return fault;
}

// Why an existing folder PoCL would keep kernels in is not to be trusted,
// or empty: kernels planted there would run as this process's, and give
// wrong answers with no error. Its group may write it when the group's one
// member is its owner. What is not a folder is PoCL's to refuse.
std::string untrustedFolderFault(const std::string &folder) {
    struct stat st {};
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return "";
    if (st.st_uid != geteuid()) return "it belongs to another user";
    const std::string othersWrite = "users other than its owner can write it";
    if ((st.st_mode & S_IWOTH) != 0) return othersWrite;
    if ((st.st_mode & S_IWGRP) == 0) return "";
    const std::string groupFault = groupWriteFault(st.st_gid, st.st_uid);
    return groupFault.empty() ? "" : othersWrite + ": " + groupFault;
}

// Why PoCL cannot run programs it builds in a folder on the file system of
// path, or empty when it can: it builds each kernel into a shared object in
// its folder and loads it from there, which a file system mounted noexec
// refuses (and the refusal ends the process).
std::string noRunFault(const std::string &path) {
    struct statvfs disk {};
    if (statvfs(path.c_str(), &disk) != 0) return std::strerror(errno);
    if ((disk.f_flag & ST_NOEXEC) != 0)
        return "its file system is mounted noexec, and programs cannot run from it";
    return "";
}

// ---- The private folder ---------------------------------------------------
//
// A private folder is named quelor-pocl-XXXXXX and holds a lock file, on
// which every process of the library that uses the folder holds a shared
// lock for its life: the process that made it, and each child that
// inherited it through POCL_CACHE_DIR and started the library (which takes
// a lock of its own). The descriptor of a lock is closed across exec: a
// program the process runs without the library (a shell of system() or
// popen(), a script) runs no exit code of the library, and holding the
// lock it would keep the folder after the last process of the library has
// ended. A child forked without exec shares its parent's lock and exit
// code, and removes the folder when it ends last. At exit a process lets
// its lock go and removes the folder when no process holds one any more. A
// process ended by a signal or _exit runs no exit code: a later start that
// makes a private folder removes the private folders of the user that no
// process holds.

constexpr const char *kPrivatePrefix = "quelor-pocl-";
constexpr size_t kPrivateSuffix = 6;  // mkdtemp's XXXXXX
constexpr const char *kLockName = "users.lock";

// Whether name is the last part of a private folder's path.
bool isPrivateFolderName(const std::string &name) {
    const size_t prefix = std::strlen(kPrivatePrefix);
    if (name.size() != prefix + kPrivateSuffix || name.compare(0, prefix, kPrivatePrefix) != 0)
        return false;
    for (size_t i = prefix; i < name.size(); i++)
        if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
    return true;
}

// Whether path still names the file open at fd (and not a link to it).
bool namesFile(const std::string &path, int fd) {
    struct stat named {};
    struct stat opened {};
    return lstat(path.c_str(), &named) == 0 && fstat(fd, &opened) == 0 &&
           named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

// Whether path is a folder of this user's own, and not a link to one.
bool isOwnFolder(const std::string &path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid();
}

std::string lockPath(const std::string &folder) { return folder + "/" + kLockName; }

// Removes the private folder folder when no process holds its lock. The
// lock is taken exclusively, on a description of this call's own, and held
// while the folder goes: a process that comes to use the folder meanwhile
// finds it gone, and makes it again.
void removeIfUnheld(const std::string &folder) {
    if (!isOwnFolder(folder)) return;
    const int fd = open(lockPath(folder).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && namesFile(lockPath(folder), fd)) {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    close(fd);
}

// The private folder this process uses (made or inherited) and the
// descriptor of its lock. Plain storage: an atexit handler may run after
// the static objects made before its registration are gone.
char privateFolder[4096];
int privateLock = -1;

void leavePrivateFolder() {
    if (privateLock < 0) return;
    close(privateLock);
    privateLock = -1;
    removeIfUnheld(privateFolder);
}

// Closes this process's descriptors of the file open at fd but fd: those a
// parent that used the same private folder left open to it (a parent of an
// earlier version did). Held on, they would keep the folder from going at
// this process's exit, as another process's lock would.
void closeOtherDescriptorsOf(int fd) {
    struct stat lock {};
    if (fstat(fd, &lock) != 0) return;
    std::vector<int> others;
    std::error_code ec;
    for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        const int other = std::atoi(entry.path().filename().c_str());
        struct stat st {};
        if (other != fd && fstat(other, &st) == 0 && st.st_dev == lock.st_dev &&
            st.st_ino == lock.st_ino)
            others.push_back(other);
    }
    for (const int other : others) close(other);
}

// Holds the private folder folder for this process's life (making it and
// its lock file again when the last process that held it has just removed
// it), to be removed at exit by the last process that holds it; false when
// it cannot be held. The lock's descriptor is closed across exec.
bool holdPrivateFolder(const std::string &folder) {
    if (privateLock >= 0) return folder == privateFolder;
    if (folder.size() >= sizeof privateFolder) return false;
    for (int attempt = 0; attempt < 4; attempt++) {
        if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (!isOwnFolder(folder)) return false;
        const int fd =
            open(lockPath(folder).c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        struct stat st {};
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
            close(fd);
            return false;
        }
        // A remover holds the lock exclusively while the folder goes: then
        // it is made again.
        if (flock(fd, LOCK_SH | LOCK_NB) == 0 && namesFile(lockPath(folder), fd) &&
            isOwnFolder(folder)) {
            std::snprintf(privateFolder, sizeof privateFolder, "%s", folder.c_str());
            privateLock = fd;
            closeOtherDescriptorsOf(fd);
            static const bool registered = std::atexit(leavePrivateFolder) == 0;
            (void)registered;
            return true;
        }
        close(fd);
    }
    return false;
}

// The folders a private folder may be made in, in the order tried: the
// user's runtime folder, the temporary folder TMPDIR names, /tmp, the
// shared-memory folder, and the user's cache folder.
std::vector<std::string> privateFolderBases() {
    std::vector<std::string> bases;
    const auto add = [&bases](const std::string &base) {
        if (base.empty() || base[0] != '/') return;
        for (const std::string &known : bases)
            if (known == base) return;
        bases.push_back(base);
    };
    for (const char *name : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
        const char *value = std::getenv(name);
        if (isSet(value)) add(value);
    }
    add("/tmp");
    add("/dev/shm");
    const char *xdg = std::getenv("XDG_CACHE_HOME");
    const char *home = std::getenv("HOME");
    if (isSet(xdg))
        add(xdg);
    else if (isSet(home))
        add(std::string(home) + "/.cache");
    return bases;
}

// Removes the private folders of this user in base that no process holds,
// which processes ended by a signal or _exit left.
void removeAbandonedFolders(const std::string &base) {
    DIR *dir = opendir(base.c_str());
    if (dir == nullptr) return;
    std::vector<std::string> names;
    while (const dirent *entry = readdir(dir))
        if (isPrivateFolderName(entry->d_name)) names.push_back(entry->d_name);
    closedir(dir);
    for (const std::string &name : names) removeIfUnheld(base + "/" + name);
}

// A new private folder for PoCL, held by this process, in the first folder
// of privateFolderBases where one can be made and programs can run; empty
// when there is none, and then why in *why, folder by folder.
std::string makePrivateFolder(std::string *why) {
    const std::vector<std::string> bases = privateFolderBases();
    for (const std::string &base : bases) removeAbandonedFolders(base);
    for (const std::string &base : bases) {
        const auto note = [&](const std::string &reason) {
            *why += (why->empty() ? "\"" : "; \"") + base + "\": " + reason;
        };
        const std::string noRun = noRunFault(base);
        if (!noRun.empty()) {
            note(noRun);
            continue;
        }
        std::string name = base + "/" + kPrivatePrefix + "XXXXXX";
        if (name.size() >= sizeof privateFolder) {
            note(std::strerror(ENAMETOOLONG));
            continue;
        }
        if (mkdtemp(&name[0]) == nullptr) {
            note(std::strerror(errno));
            continue;
        }
        if (holdPrivateFolder(name)) return name;
        note("its lock file cannot be held");
        rmdir(name.c_str());
    }
    return "";
}

// The folder PoCL was to compile in before the start moved its builds to a
// private folder, and why it could not: a program that started OpenCL
// before its first call of the library had PoCL read it first.
std::string movedFrom, movedFromFault;

// Whether folder holds nothing but what the library keeps there (the
// private folder's lock file, the marks of device libraries' builds), that
// is PoCL has built nothing there.
bool holdsOnlyTheLibrarysFiles(const std::string &folder) {
    std::error_code ec;
    for (const auto &entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename();
        if (name != kLockName && name != kBuildMarkFolder) return false;
    }
    return !ec;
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
               "); set POCL_CACHE_DIR to a folder of this user's own that can be written, on a "
               "file system where programs can run";
    };
    for (const std::string &folder : folders) {
        const std::string fault = untrustedFolderFault(folder);
        if (!fault.empty()) return refusal(folder, fault);
    }
    // A folder on a read-only disk or without the user's write permission,
    // or on a file system where the kernels PoCL builds cannot run: PoCL
    // compiles in a private folder instead. Any other fault (a file in the
    // way) is PoCL's to refuse.
    const int error = folderWriteError(kernels);
    std::string fault;
    if (error == EROFS || error == EACCES || error == EPERM)
        fault = std::strerror(error);
    else if (error == 0)
        fault = noRunFault(kernels);
    if (fault.empty()) {
        // A private folder that a parent process passed on is held too, so
        // that it stays while this process runs and goes with the last.
        if (error == 0 && isPrivateFolderName(std::filesystem::path(kernels).filename()))
            holdPrivateFolder(kernels);
        return "";
    }
    std::string why;
    const std::string own = makePrivateFolder(&why);
    if (own.empty())
        return refusal(kernels,
                       fault + "; and no private folder could be made in its place (" + why + ")");
    movedFrom = kernels;
    movedFromFault = fault;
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
        if (!fault.empty())
            return "; the platform PoCL compiles every program in its kernel cache folder \"" +
                   folder + "\", which cannot be used (" + fault +
                   "); set POCL_CACHE_DIR to a folder that can be written";
        // The start moved PoCL's builds to a private folder, where PoCL has
        // built nothing: OpenCL was started before the library's first call,
        // and PoCL had read its folder by then.
        if (movedFrom.empty() || folder != privateFolder || !holdsOnlyTheLibrarysFiles(folder))
            return "";
        return "; the platform PoCL compiles every program in its kernel cache folder, which it "
               "read when OpenCL was first started in this process, before the library's first "
               "call: \"" +
               movedFrom + "\", which cannot be used (" + movedFromFault +
               "); a program that starts OpenCL itself must set POCL_CACHE_DIR to a folder that "
               "can be written, on a file system where programs can run, before it does";
    } catch (...) {
        return "";
    }
}

namespace {

void *returnAtOnce(void *) { return nullptr; }

// Tasks that leave room enough, and disk room beyond a build's, for a look
// to be taken again only after kLookAgainAfter: no system starts that many
// tasks, or writes that much, in the time.
constexpr unsigned long long kPlentyOfTasks = common::kPlentyOfTasks;
constexpr unsigned long long kPlentyOfRoom = kBuildRoom + (1ull << 30);
constexpr unsigned long long kPlentyOfFiles = kBuildFiles + 65536;
constexpr auto kLookAgainAfter = std::chrono::milliseconds(10);

[[noreturn]] void refuseForTasks(const char *work, const char *why) {
    char message[640];
    std::snprintf(message, sizeof message,
                  "The platform PoCL %s with a linker it runs as a new process, and the process "
                  "cannot start another thread or process now (%s); call again once threads are "
                  "free",
                  work, why);
    QL_ERROR(message, QL_ERR_RUNTIME);
}

// PoCL links the code it compiles with a linker it runs as a process of its
// own, and ends the process when that cannot start (past the thread and
// process limit of the user, RLIMIT_NPROC, of the pids control group or of
// the system). Where the limits the system shows leave plenty of room for
// tasks (kPlentyOfTasks) nothing is started. A control group whose room is
// used up, or is no more than the tasks its other processes could take
// before PoCL's linker starts (common::kSharedTaskMargin), is refused at
// once. Otherwise, for a launch (holdForLink), the linker's task is taken
// now as a waiting thread that gives it back only as PoCL starts the link
// (holdLinkTasks in folder), so that the other processes under the same
// limits cannot take it during the build; for a build, where the limits
// cannot tell (the user's own count is bounded too loosely, the system's
// count is not shown, or a group above those the process sees may have a
// limit), a thread, which those limits count as they count processes, is
// started and joined. Either thread asks for a small stack of its own
// (1 MiB) and allocates nothing, so that it measures the count of tasks and
// not the room of the default stack. Refused with QL_ERR_RUNTIME when it
// cannot start; work says what PoCL would link. Whether the room was plenty.
bool requireTaskForLinker(const char *work, const std::string &folder, bool holdForLink) {
    const common::TaskReadings readings = common::taskReadingsNow();
    if (!readings.groupRoomUnknown && readings.groupRoom == 0)
        refuseForTasks(work,
                       "a control group's task limit, pids.max, leaves no room for it beside the "
                       "tasks the group's other processes may take first");
    const unsigned long long room = common::sureTaskRoom(readings);
    if (room >= kPlentyOfTasks) return true;
    int failure = 0;
    if (holdForLink) {
        failure = holdLinkTasks(folder, 1);
    } else {
        if (room != 0) return false;
        pthread_attr_t attributes;
        if (pthread_attr_init(&attributes) != 0) return false;
        pthread_attr_setstacksize(&attributes, size_t(1) << 20);
        pthread_t thread;
        failure = pthread_create(&thread, &attributes, returnAtOnce, nullptr);
        pthread_attr_destroy(&attributes);
        if (failure == 0) pthread_join(thread, nullptr);
    }
    // A stack too small for the threads' storage of this process tells
    // nothing of the limit.
    if (failure == 0 || failure == EINVAL) return false;
    refuseForTasks(work, std::strerror(failure));
}

// The last look at the room for a link that found plenty of tasks and disk
// room: while it is recent, and the folder, the user and the user's task
// limit are those it looked with, a new launch size takes no look of its
// own. A look that finds less than plenty is never kept, so that a disk or
// a count of tasks near its limit is looked at for every new size.
struct PlentifulLook {
    std::mutex lock;
    bool kept = false;
    std::chrono::steady_clock::time_point at;
    std::string folder;
    uid_t user = 0;
    rlim_t taskLimit = 0;

    static rlim_t currentTaskLimit() {
        rlimit limit{};
        return getrlimit(RLIMIT_NPROC, &limit) == 0 ? limit.rlim_cur : 0;
    }

    bool holdsFor(const std::string &now) {
        std::lock_guard<std::mutex> hold(lock);
        return kept && std::chrono::steady_clock::now() - at < kLookAgainAfter && folder == now &&
               user == getuid() && taskLimit == currentTaskLimit();
    }

    void keep(bool plenty, const std::string &looked) {
        std::lock_guard<std::mutex> hold(lock);
        kept = plenty;
        if (!plenty) return;
        at = std::chrono::steady_clock::now();
        folder = looked;
        user = getuid();
        taskLimit = currentTaskLimit();
    }
};

PlentifulLook &plentifulLook() {
    static auto *look = new PlentifulLook;  // never destroyed: launches at exit still use it
    return *look;
}

// Refuses, with QL_ERR_RUNTIME, what writes in the folder PoCL compiles in
// while its disk has less than a build's room, or while its linker could
// not start (requireTaskForLinker); work says what PoCL writes there. With
// mayTrustLastLook, a recent look that found plenty (PlentifulLook) stands
// for this one.
void requireBuildRoomFor(const char *work, const char *linked, bool mayTrustLastLook,
                         bool holdForLink) {
    try {
        if (activePlatformKind() != kPoclPlatformKind) return;
    } catch (...) {
        return;
    }
    const std::string folder = poclKernelCacheFolder(
        std::getenv("POCL_CACHE_DIR"), std::getenv("XDG_CACHE_HOME"), std::getenv("HOME"));
    PlentifulLook &last = plentifulLook();
    if (mayTrustLastLook && last.holdsFor(folder)) return;
    last.keep(false, folder);  // until this look has passed
    const bool plentyOfTasks = requireTaskForLinker(linked, folder, holdForLink);
    struct statvfs disk {};
    if (statvfs(folder.c_str(), &disk) != 0) return;
    const unsigned long long room = static_cast<unsigned long long>(disk.f_bavail) * disk.f_frsize;
    // A file system that reports no count of files has no limit on them.
    const bool noFileLimit = disk.f_files == 0;
    last.keep(
        plentyOfTasks && room >= kPlentyOfRoom && (noFileLimit || disk.f_favail >= kPlentyOfFiles),
        folder);
    const bool files = noFileLimit || disk.f_favail >= kBuildFiles;
    if (room >= kBuildRoom && files) return;
    releaseLinkTasks();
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

bool holdTasksToLinkBinaries(unsigned links) {
    try {
        if (activePlatformKind() != kPoclPlatformKind) return true;
    } catch (...) {
        return true;
    }
    const common::TaskReadings readings = common::taskReadingsNow();
    if (!readings.groupRoomUnknown && readings.groupRoom < links) return false;
    if (common::sureTaskRoom(readings) >= kPlentyOfTasks + links) return true;
    const std::string folder = poclKernelCacheFolder(
        std::getenv("POCL_CACHE_DIR"), std::getenv("XDG_CACHE_HOME"), std::getenv("HOME"));
    return holdLinkTasks(folder, links) == 0;
}

void requireRoomToCompile() {
    requireBuildRoomFor("compiles every program", "links every program it builds", false, false);
}

void requireRoomToLink() {
    requireBuildRoomFor(
        "links a kernel's code for each work-group size when the kernel first runs at it, and "
        "writes it",
        "links a kernel's code for each work-group size when the kernel first runs at it", true,
        true);
}

}  // namespace opencl
