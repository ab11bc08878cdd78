// The folder of the kernel cache of PoCL, the CPU platform: where it is,
// whether it may be used (the start refuses one other users can change, and
// moves PoCL's builds to a private folder out of one that cannot be written
// or run from), whether its disk has room for a build, and why the platform
// may offer no device (it offers none when it cannot make or write the
// folder, and then "No OpenCL devices found" alone leaves the user guessing).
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

// Readies the folder PoCL will keep its kernels in, before PoCL starts its
// devices (which is when it reads POCL_CACHE_DIR), given the names of the
// platforms found; nothing unless one is PoCL. The folder comes from this
// process's environment by PoCL's rule. When it (or the folder over it,
// when PoCL chose both) exists and another user owns it, or a user other
// than its owner can write it (its group may, when the group's one member
// is its owner), kernels planted there would run as this process's and
// give wrong answers with no error: the start is refused, and the text
// returned names the folder, the reason and what to set. When the folder
// cannot be made or written for want of permission or on a read-only disk
// (PoCL writes every build there, cached or not, and would fail each one),
// or is on a file system mounted noexec (PoCL loads each kernel it builds
// from there, and the refusal ends the process), POCL_CACHE_DIR is set to a
// new private folder of the process (under XDG_RUNTIME_DIR, TMPDIR, /tmp,
// /dev/shm or the user's cache folder, the first where one can be made and
// programs can run) and PoCL compiles every program afresh there; the text
// is empty, as it is when the folder can be used. The private folder goes
// at exit with the last process of the library that uses it (its children
// that inherit it through POCL_CACHE_DIR and start the library included,
// and not the programs it runs without the library, a shell among them); a
// later start that makes one removes those that processes ended by a
// signal or _exit left. Only when no
// private folder can be made is the start refused, with a text that names
// each folder tried and why it cannot serve.
std::string prepareCacheFolder(const std::vector<std::string> &platformNames);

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
// folder, the system's reason and what to set; otherwise nothing. When the
// start moved PoCL's builds to a private folder where PoCL has built
// nothing, OpenCL was started before the library's first call and PoCL
// compiles in the folder it read then: that folder and its fault, and what
// such a program must set first. Never throws.
std::string compilerFolderCause();

// The folder, inside PoCL's kernel cache folder, where the library keeps the
// marks of the device libraries' builds that succeeded there
// (DeviceLibraryTurn): the library's, not PoCL's.
constexpr const char *kBuildMarkFolder = "quelor-built";

// The room a build takes in the folder PoCL compiles in, at most: its
// compiler writes the preprocessed program there (1 to 2 MB with the
// language's headers) and then the binaries, and a few files.
constexpr unsigned long long kBuildRoom = 16ull << 20;
constexpr unsigned long long kBuildFiles = 64;

// Refuses a build, with QL_ERR_RUNTIME, when the active device's platform is
// PoCL and the disk of the folder it compiles in (from this process's
// environment) has less than kBuildRoom free for the user, or fewer than
// kBuildFiles files: PoCL's compiler ends the process when a write there
// fails. The text names the folder, the room left and what to do. Called
// before every build the library or a device library makes, so that the
// same call computes again once there is room. Nothing is refused when the
// folder is missing (the build restores it) or the platform is not PoCL.
// Refused as well, with QL_ERR_RUNTIME, while the process cannot start
// another thread or process: PoCL runs its linker as a process of its own
// and ends this one when it cannot start. That is read from the limits on
// tasks where they tell (common::sureTaskRoom), and tried with a thread
// where they do not.
void requireRoomToCompile();

// Refuses, as requireRoomToCompile does and for the same room, the first
// launch in this process of a kernel at a work size: PoCL links the
// kernel's code for each work-group size when the kernel first runs at it,
// writes it in the folder it compiles in, and ends the process when that
// write fails. The launchers call it for work sizes they have not launched
// a kernel at before (kernel::requireRoomForNewLaunch), so that a launch at
// a known size costs no look at the disk. No thread is started for it where
// the limits on tasks leave room, and a look that found plenty of room on
// the disk and for tasks stands for those of the next 10 ms (no system
// fills a gigabyte or starts hundreds of tasks in that time), so that a run
// of launches at new sizes costs a look now and then.
void requireRoomToLink();

// Whether a program's binaries may be read now: PoCL links each of the
// program's kernels (links of them at most) as it gives them, on the
// calling thread, and ends the process when its linker cannot start. Where
// the limits on tasks leave less than plenty of room, the tasks are taken
// first (holdLinkTasks), each given back as a link starts, and the rest by
// releaseLinkTasks once the binaries are read; false when they cannot be
// taken, or a control group's room is less than links beside the tasks its
// other processes may take. Always true where the platform is not PoCL.
bool holdTasksToLinkBinaries(unsigned links);

}  // namespace opencl
