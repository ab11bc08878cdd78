// A library that cannot start (no device of the type QL_OPENCL_DEVICE_TYPE
// asks for) says why, in the function interface's last error and in the
// class interface's exception, however the start is reached.
#include "common/child_process.hpp"
#include "common/entry_util.hpp"
#include "pocl_folder_child.hpp"

#include <quelor.h>
#include <ql/opencl.h>

#include <CL/cl.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <pthread.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// A call of each device library (clFFT, CLBlast) on an array: the calls whose
// builds PoCL's folder must serve.
const struct {
    const char *name;
    ql_err (*call)(ql_array *, ql_array);
} kDeviceLibraryCalls[] = {
    {"fft", [](ql_array *out, ql_array in) { return ql_fft(out, in, 1.0, 0); }},
    {"matmul",
     [](ql_array *out, ql_array in) { return ql_matmul(out, in, in, QL_MAT_NONE, QL_MAT_NONE); }},
};

const char *const kCause = "No OpenCL devices found";

// A child process whose library starts on a machine without a GPU device:
// an array made from nothing, the explicit start, and the class interface
// all fail with the runtime code and the cause, every time they are asked.
[[noreturn]] void startWithoutDevice() {
    setenv("QL_OPENCL_DEVICE_TYPE", "GPU", 1);
    for (int attempt = 0; attempt < 2; attempt++) {
        const dim_t n = 3;
        ql_array a = nullptr;
        const ql_err made = ql_constant(&a, 1, 1, &n, f32);
        std::string text = qltest::lastError();
        qltest::childCheck(made == QL_ERR_RUNTIME, 1, text);
        qltest::childCheck(a == nullptr, 2, text);
        qltest::childCheck(text.find(kCause) != std::string::npos, 3, text);
        // PoCL's kernel cache folder is fine here, and is not blamed.
        qltest::childCheck(text.find("POCL_CACHE_DIR") == std::string::npos, 9, text);

        const ql_err started = ql_init();
        text = qltest::lastError();
        qltest::childCheck(started == QL_ERR_RUNTIME, 4, text);
        qltest::childCheck(text.find(kCause) != std::string::npos, 5, text);

        try {
            const ql::array b = ql::constant(1, 3);
            qltest::childCheck(false, 6, "no exception");
        } catch (const ql::exception &e) {
            qltest::childCheck(e.err() == QL_ERR_RUNTIME, 7, e.what());
            qltest::childCheck(std::string(e.what()).find(kCause) != std::string::npos, 8,
                               e.what());
        }
    }
    std::exit(0);
}

TEST(StartupFailure, TheCauseReachesBothInterfaces) {
    // The child runs this test alone in a fresh process, so its library has
    // not started before the variable is set.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(startWithoutDevice(), ::testing::ExitedWithCode(0), "");
}

// A child process whose PoCL cannot make its kernel cache folder (its
// parent is no folder) finds no device: the refusal keeps its text and names
// the folder, the system's reason and what to set.
[[noreturn]] void startWithoutCacheFolder() {
    const std::string folder = "/dev/null/pocl";
    setenv("POCL_CACHE_DIR", folder.c_str(), 1);
    const ql_err started = ql_init();
    const std::string text = qltest::lastError();
    qltest::childCheck(started == QL_ERR_RUNTIME, 1, text);
    qltest::childCheck(text.find(kCause) != std::string::npos, 2, text);
    qltest::childCheck(text.find("kernel cache folder") != std::string::npos, 3, text);
    qltest::childCheck(text.find("\"" + folder + "\"") != std::string::npos, 4, text);
    qltest::childCheck(text.find(std::strerror(ENOTDIR)) != std::string::npos, 5, text);
    qltest::childCheck(text.find("set POCL_CACHE_DIR") != std::string::npos, 6, text);
    std::exit(0);
}

TEST(StartupFailure, AKernelCacheFolderThatCannotBeMadeIsNamed) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(startWithoutCacheFolder(), ::testing::ExitedWithCode(0), "");
}

// A child process whose OpenCL loader finds no platform (its list of
// platform drivers is an empty folder): the start fails with the code it
// had and says that no platform was found, instead of an unknown status.
[[noreturn]] void startWithoutPlatform() {
    char folder[] = "/tmp/ql_no_vendors_XXXXXX";
    qltest::childCheck(mkdtemp(folder) != nullptr, 1, "mkdtemp");
    setenv("OCL_ICD_VENDORS", folder, 1);
    const ql_err started = ql_init();
    const std::string text = qltest::lastError();
    rmdir(folder);
    qltest::childCheck(started == QL_ERR_INTERNAL, 2, text);
    qltest::childCheck(text.find("No OpenCL platform was found") != std::string::npos, 3, text);
    qltest::childCheck(text.find("Unknown OpenCL Error") == std::string::npos, 4, text);
    std::exit(0);
}

TEST(StartupFailure, NoPlatformIsNamed) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(startWithoutPlatform(), ::testing::ExitedWithCode(0), "");
}

// A child process whose PoCL loses the folder it compiles in after the
// start (a file takes its place, as a cache that cannot be written): the
// transform and the product, which build their programs on first use, fail
// as before but name the folder and what to set.
[[noreturn]] void computeWithoutCompilerFolder() {
    namespace fs = std::filesystem;
    char base[] = "/tmp/ql_kcache_XXXXXX";
    qltest::childCheck(mkdtemp(base) != nullptr, 1, "mkdtemp");
    const std::string folder = std::string(base) + "/kcache";
    fs::create_directories(folder);
    setenv("POCL_CACHE_DIR", folder.c_str(), 1);
    qltest::childCheck(ql_init() == QL_SUCCESS, 2, qltest::lastError());
    std::vector<float> host(64);
    for (size_t i = 0; i < host.size(); i++) host[i] = float(i % 7);
    const dim_t dims[] = {8, 8};
    ql_array a = nullptr;
    qltest::childCheck(ql_create_array(&a, host.data(), 2, dims, f32) == QL_SUCCESS, 3,
                       qltest::lastError());
    fs::remove_all(folder);
    std::ofstream(folder) << "not a folder";
    int number = 10;
    for (const auto &step : kDeviceLibraryCalls) {
        ql_array out = nullptr;
        const ql_err code = step.call(&out, a);
        const std::string text = std::string(step.name) + ": " + qltest::lastError();
        qltest::childCheck(code != QL_SUCCESS, number++, text);
        qltest::childCheck(text.find("\"" + folder + "\"") != std::string::npos, number++, text);
        qltest::childCheck(text.find("set POCL_CACHE_DIR") != std::string::npos, number++, text);
    }
    fs::remove_all(base);
    std::exit(0);
}

TEST(StartupFailure, AFolderTheCompilerCannotUseIsNamed) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(computeWithoutCompilerFolder(), ::testing::ExitedWithCode(0), "");
}

// A child process that starts OpenCL itself (its devices included) before
// its first call of the library, while PoCL's folder cannot be written (it
// is on a read-only file system, warm with what an earlier process built
// there, as is the program store): PoCL has read its folder by then, and
// the library's private folder comes too late. The transform and the
// product, which build their programs in every process, fail with the same
// code whether the program store is on (its default) or off, and name the
// folder PoCL uses, why it cannot serve, and what such a program must set
// before it starts OpenCL. With the store on, the transform's own kernels
// come from it, and the transform library's bake reports success there: its
// build mark is kept in the private folder, where PoCL built nothing, and
// the transform fails when it runs.
[[noreturn]] void computeAfterOpenCLStarted(const std::string &base, bool storeOff) {
    qltest::childCheck(qltest::mountPrivateTmpfs(base, "size=64m"), 1, std::strerror(errno));
    const std::string folder = base + "/pocl", tmp = base + "/tmp";
    qltest::childCheck(mkdir(folder.c_str(), 0700) == 0 && mkdir(tmp.c_str(), 0700) == 0, 2,
                       std::strerror(errno));
    setenv("XDG_CACHE_HOME", (base + "/cache").c_str(), 1);
    if (storeOff)
        setenv("QL_OPENCL_PROGRAM_CACHE", "0", 1);
    else
        unsetenv("QL_OPENCL_PROGRAM_CACHE");
    setenv("POCL_CACHE_DIR", folder.c_str(), 1);
    std::vector<float> host(64);
    for (size_t i = 0; i < host.size(); i++) host[i] = float(i % 5);
    const dim_t dims[] = {8, 8};
    // An earlier process, whose PoCL could write the folder, built there.
    const pid_t earlier = fork();
    if (earlier == 0) {
        ql_array a = nullptr;
        bool built = ql_create_array(&a, host.data(), 2, dims, f32) == QL_SUCCESS;
        for (const auto &step : kDeviceLibraryCalls) {
            ql_array out = nullptr;
            built = built && step.call(&out, a) == QL_SUCCESS;
        }
        _exit(built ? 0 : 1);
    }
    int status = -1;
    qltest::childCheck(earlier > 0 && waitpid(earlier, &status, 0) == earlier &&
                           WIFEXITED(status) && WEXITSTATUS(status) == 0,
                       3, "the earlier process failed: " + std::to_string(status));
    // The private folder's disk, which can be written; PoCL's is not.
    qltest::childCheck(mount("tmpfs", tmp.c_str(), "tmpfs", 0, "size=64m") == 0, 4,
                       std::strerror(errno));
    qltest::childCheck(mount(nullptr, base.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0,
                       5, std::strerror(errno));
    setenv("TMPDIR", tmp.c_str(), 1);
    unsetenv("XDG_RUNTIME_DIR");
    cl_platform_id platform = nullptr;
    cl_device_id device = nullptr;
    cl_uint found = 0;
    qltest::childCheck(clGetPlatformIDs(1, &platform, &found) == CL_SUCCESS && found == 1, 6,
                       "no platform");
    qltest::childCheck(
        clGetDeviceIDs(platform, CL_DEVICE_TYPE_ALL, 1, &device, &found) == CL_SUCCESS, 7,
        "no device");
    qltest::childCheck(ql_init() == QL_SUCCESS, 8, qltest::lastError());
    ql_array a = nullptr;
    qltest::childCheck(ql_create_array(&a, host.data(), 2, dims, f32) == QL_SUCCESS, 9,
                       qltest::lastError());
    int number = 10;
    for (const auto &step : kDeviceLibraryCalls) {
        ql_array out = nullptr;
        const ql_err code = step.call(&out, a);
        const std::string text = std::string(step.name) + ": " + qltest::lastError();
        qltest::childCheck(code == QL_ERR_INTERNAL, number++, std::to_string(code) + " " + text);
        for (const std::string &named :
             {"\"" + folder + "\"", std::string(std::strerror(EROFS)),
              std::string("before the library's first call"), std::string("set POCL_CACHE_DIR")})
            qltest::childCheck(text.find(named) != std::string::npos, number,
                               named + " in " + text);
        number++;
    }
    std::exit(0);
}

TEST(StartupFailure, AFolderPoclReadBeforeTheLibraryStartedIsNamed) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string noMount = qltest::whyNoPrivateMount();
    if (!noMount.empty()) GTEST_SKIP() << noMount;
    const qltest::SharedFolder shared("ql_opencl_first");
    ASSERT_FALSE(shared.path().empty());
    for (const bool storeOff : {true, false})
        EXPECT_EXIT(computeAfterOpenCLStarted(shared.casePath(storeOff), storeOff),
                    ::testing::ExitedWithCode(0), "")
            << (storeOff ? "the program store off" : "the program store on");
}

// Builds and runs a fused kernel (2 * 2 over five elements) and exits with 0
// when it gives 4 everywhere, else with the number of the failed check
// (first .. first + 3).
[[noreturn]] void squareTwosAndExit(int first) {
    const dim_t n = 5;
    ql_array a = nullptr, b = nullptr;
    float values[5] = {};
    qltest::childCheck(ql_constant(&a, 2, 1, &n, f32) == QL_SUCCESS, first, qltest::lastError());
    qltest::childCheck(ql_mul(&b, a, a, false) == QL_SUCCESS, first + 1, qltest::lastError());
    qltest::childCheck(ql_get_data_ptr(values, b) == QL_SUCCESS, first + 2, qltest::lastError());
    for (float v : values) qltest::childCheck(v == 4, first + 3, std::to_string(v));
    std::exit(0);
}

// A child process whose POCL_CACHE_DIR is set to the empty string: the
// library starts, builds and runs a fused kernel, and exits cleanly.
[[noreturn]] void startWithEmptyCacheVariable() {
    setenv("POCL_CACHE_DIR", "", 1);
    squareTwosAndExit(1);
}

TEST(StartupFailure, AnEmptyKernelCacheVariableCountsAsUnset) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(startWithEmptyCacheVariable(), ::testing::ExitedWithCode(0), "");
}

// A child process whose first call is made while no file descriptor is
// free, then while one is: each is refused as a lack of descriptors (the
// OpenCL loader, which reads its drivers once, is not reached), and once the
// descriptors are free again a call starts the platform and computes.
[[noreturn]] void startWithoutFreeDescriptors() {
    const rlimit limit{64, 64};
    qltest::childCheck(setrlimit(RLIMIT_NOFILE, &limit) == 0, 1, std::strerror(errno));
    std::vector<int> taken;
    for (int fd; (fd = open("/dev/null", O_RDONLY)) >= 0;) taken.push_back(fd);
    qltest::childCheck(errno == EMFILE, 2, std::strerror(errno));
    for (int attempt = 0; attempt < 2; attempt++) {
        if (attempt == 1) {
            close(taken.back());
            taken.pop_back();
        }
        const dim_t n = 3;
        ql_array a = nullptr;
        const ql_err made = ql_constant(&a, 1, 1, &n, f32);
        const std::string text = qltest::lastError();
        qltest::childCheck(made == QL_ERR_RUNTIME && a == nullptr, 10 * attempt + 3, text);
        qltest::childCheck(text.find("file descriptors are free") != std::string::npos,
                           10 * attempt + 4, text);
    }
    for (int fd : taken) close(fd);
    squareTwosAndExit(21);
}

TEST(StartupFailure, AStartWithoutFreeDescriptorsIsRefusedAndALaterOneStarts) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(startWithoutFreeDescriptors(), ::testing::ExitedWithCode(0), "");
}

// A child process whose first call is made at its thread limit (every new
// thread asks for a stack larger than the address space), where the CPU
// driver could not start its worker threads: the start is refused with the
// cause, and once threads can start again a call starts the platform.
[[noreturn]] void startAtTheThreadLimit() {
    pthread_attr_t previous, huge;
    qltest::childCheck(pthread_getattr_default_np(&previous) == 0, 1, "default attributes");
    pthread_attr_init(&huge);
    pthread_attr_setstacksize(&huge, size_t(1) << 46);
    qltest::childCheck(pthread_setattr_default_np(&huge) == 0, 2, "thread limit");
    const ql_err started = ql_init();
    const std::string text = qltest::lastError();
    qltest::childCheck(started == QL_ERR_RUNTIME, 3, text);
    qltest::childCheck(text.find("cannot start the") != std::string::npos, 4, text);
    qltest::childCheck(pthread_setattr_default_np(&previous) == 0, 5, "restore");
    squareTwosAndExit(6);
}

TEST(StartupFailure, AStartAtTheThreadLimitIsRefusedAndALaterOneStarts) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(startAtTheThreadLimit(), ::testing::ExitedWithCode(0), "");
}

// A child process whose first call (a transform or a product, which start
// the platform and build programs) is made with its address space limited
// to what it maps now and megabytes more: the call computes, or is refused
// as out of memory with a text that names the limit; it never ends the
// process or blames the installation. Once the limit is lifted, a start
// that was refused before the platform was reached starts and computes.
[[noreturn]] void firstCallUnderAddressLimit(size_t megabytes, bool product) {
    // A child that hangs (at exit) fails instead of waiting for ever.
    alarm(300);
    rlimit old{};
    qltest::childCheck(getrlimit(RLIMIT_AS, &old) == 0, 1, std::strerror(errno));
    rlimit limit = old;
    limit.rlim_cur = qltest::addressSpace() + (megabytes << 20);
    qltest::childCheck(setrlimit(RLIMIT_AS, &limit) == 0, 2, std::strerror(errno));
    const float host[4] = {1, 2, 3, 4};
    const dim_t dims[] = {2, 2};
    ql_array a = nullptr, out = nullptr;
    ql_err code = ql_create_array(&a, host, 2, dims, f32);
    if (code == QL_SUCCESS)
        code = product ? ql_matmul(&out, a, a, QL_MAT_NONE, QL_MAT_NONE) : ql_fft(&out, a, 1.0, 0);
    float values[8] = {};
    if (code == QL_SUCCESS) code = ql_get_data_ptr(values, out);
    const std::string text = qltest::lastError();
    const bool started = a != nullptr;
    qltest::childCheck(code == QL_SUCCESS || code == QL_ERR_OUT_OF_MEMORY, 3,
                       std::to_string(code) + ": " + text);
    if (code == QL_SUCCESS)
        qltest::childCheck(
            product ? values[0] == 7 && values[3] == 22 : values[0] == 3 && values[2] == -1, 4,
            "wrong values");
    if (code != QL_SUCCESS) {
        qltest::childCheck(text.find("memory") != std::string::npos, 5, text);
        if (!started) qltest::childCheck(text.find("RLIMIT_AS") != std::string::npos, 6, text);
    }
    qltest::childCheck(setrlimit(RLIMIT_AS, &old) == 0, 7, std::strerror(errno));
    if (!started && text.find("map about") != std::string::npos) squareTwosAndExit(10);
    std::exit(0);
}

TEST(StartupFailure, AFirstCallUnderAnAddressLimitComputesOrRefusesForMemory) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const size_t megabytes : {150, 300, 600, 1000, 1500}) {
        for (const bool product : {false, true}) {
            EXPECT_EXIT(firstCallUnderAddressLimit(megabytes, product),
                        ::testing::ExitedWithCode(0), "")
                << (product ? "product" : "transform") << " under " << megabytes << " MB more";
        }
    }
}

// The number of threads of this process (from /proc/self/status).
rlim_t threadCount() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Threads:", 0) == 0) return rlim_t(std::stoul(line.substr(8)));
    return 0;
}

// Whether a thread (of a small stack of its own) starts and ends now.
bool threadStarts() {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, size_t(1) << 20);
    pthread_t thread;
    const bool started =
        pthread_create(
            &thread, &attributes, [](void *) -> void * { return nullptr; }, nullptr) == 0;
    pthread_attr_destroy(&attributes);
    if (started) pthread_join(thread, nullptr);
    return started;
}

// The calls of a child at its task limit: a new fused kernel (a product of
// 2 and 2, which the first call did not build) and a launch at a new size
// (a constant of 100000 elements, whose kernel the first call built); each
// of its own, the code of the call and whether its values are right.
struct NewKernelCall {
    const char *name;
    ql_err (*call)(bool *right);
};

const NewKernelCall kNewKernelCalls[] = {
    {"a new fused kernel",
     [](bool *right) {
         const dim_t n = 5;
         ql_array a = nullptr, b = nullptr;
         float values[5] = {};
         ql_err code = ql_constant(&a, 2, 1, &n, f32);
         if (code == QL_SUCCESS) code = ql_mul(&b, a, a, false);
         if (code == QL_SUCCESS) code = ql_get_data_ptr(values, b);
         *right = values[0] == 4 && values[4] == 4;
         for (ql_array arr : {a, b})
             if (arr) ql_release_array(arr);
         return code;
     }},
    {"a launch at a new size",
     [](bool *right) {
         const dim_t n = 100000;
         ql_array a = nullptr;
         std::vector<float> values(size_t(n), 0.0f);
         ql_err code = ql_constant(&a, 7, 1, &n, f32);
         if (code == QL_SUCCESS) code = ql_get_data_ptr(values.data(), a);
         *right = values[0] == 7 && values.back() == 7;
         if (a) ql_release_array(a);
         return code;
     }},
};

// A child's first call, which starts the library with PoCL's folder at
// folder and builds and runs a kernel.
void computeFirst(const std::string &folder) {
    setenv("POCL_CACHE_DIR", folder.c_str(), 1);
    setenv("QL_OPENCL_PROGRAM_CACHE", "0", 1);
    const dim_t n = 4;
    ql_array first = nullptr;
    float values[4] = {};
    qltest::childCheck(ql_constant(&first, 3, 1, &n, f32) == QL_SUCCESS, 1, qltest::lastError());
    qltest::childCheck(ql_get_data_ptr(values, first) == QL_SUCCESS && values[3] == 3, 2,
                       qltest::lastError());
}

// Sets a limit at the count of the process's threads through setLimit
// (false where it cannot), again while a thread can still start (one that
// ended may have counted a little longer).
void reachTaskLimit(bool (*setLimit)(rlim_t tasks)) {
    for (int tries = 0;; tries++) {
        qltest::childCheck(setLimit(threadCount()), 7, std::strerror(errno));
        if (!threadStarts()) break;
        qltest::childCheck(tries < 100, 8, "a thread still starts at the limit");
        usleep(10000);
    }
}

// At a task limit, the case's call, for which PoCL would start its linker
// and end the process when it cannot, is refused with the runtime code and
// a text that says why, every time; once lift has raised the limit the same
// call computes.
void refusedUntilLifted(const NewKernelCall &c, bool (*lift)()) {
    bool right = false;
    for (int attempt = 0; attempt < 2; attempt++) {
        const ql_err code = c.call(&right);
        const std::string text = qltest::lastError();
        qltest::childCheck(code == QL_ERR_RUNTIME, 10, std::to_string(code) + ": " + text);
        qltest::childCheck(text.find("cannot start another thread or process") != std::string::npos,
                           11, text);
    }
    qltest::childCheck(lift(), 12, std::strerror(errno));
    qltest::childCheck(c.call(&right) == QL_SUCCESS, 13, qltest::lastError());
    qltest::childCheck(right, 14, "wrong values");
}

constexpr uid_t kTaskLimitUser = 54329;  // a user no other process runs as
rlimit savedTaskLimit{};

// A child process that has started and computed, and then runs as a user of
// its own whose thread and process limit (RLIMIT_NPROC) its threads have
// reached (refusedUntilLifted).
[[noreturn]] void newKernelAtTheTaskLimit(const std::string &folder, const NewKernelCall &c) {
    alarm(300);
    computeFirst(folder);
    // The kernels PoCL keeps become the user's, as they would be had the
    // user built them.
    for (const auto &entry : std::filesystem::recursive_directory_iterator(folder))
        qltest::childCheck(lchown(entry.path().c_str(), kTaskLimitUser, kTaskLimitUser) == 0, 3,
                           entry.path());
    qltest::childCheck(chown(folder.c_str(), kTaskLimitUser, kTaskLimitUser) == 0, 4, folder);
    qltest::childCheck(setresgid(kTaskLimitUser, kTaskLimitUser, kTaskLimitUser) == 0 &&
                           setresuid(kTaskLimitUser, kTaskLimitUser, kTaskLimitUser) == 0,
                       5, std::strerror(errno));
    qltest::childCheck(getrlimit(RLIMIT_NPROC, &savedTaskLimit) == 0, 6, std::strerror(errno));
    reachTaskLimit([](rlim_t tasks) {
        const rlimit atTheLimit{tasks, savedTaskLimit.rlim_max};
        return setrlimit(RLIMIT_NPROC, &atTheLimit) == 0;
    });
    refusedUntilLifted(c, [] { return setrlimit(RLIMIT_NPROC, &savedTaskLimit) == 0; });
    // The child's own folder, now its user's (the parent removes the one it
    // made).
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    std::exit(0);
}

TEST(StartupFailure, ANewKernelAtTheTaskLimitIsRefusedAndComputesLater) {
    if (geteuid() != 0) GTEST_SKIP() << "running as a user of its own at a task limit needs root";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const NewKernelCall &c : kNewKernelCalls) {
        char folder[] = "/tmp/ql_task_limit_XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        EXPECT_EXIT(newKernelAtTheTaskLimit(folder, c), ::testing::ExitedWithCode(0), "") << c.name;
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
}

// The hierarchy of the pids controller where this process can make groups
// (its own, or the unified one where that has the controller), or empty.
std::string taskGroupRoot() {
    for (const char *root : {"/sys/fs/cgroup/pids", "/sys/fs/cgroup"}) {
        const std::string probe = std::string(root) + "/ql_task_probe_" + std::to_string(getpid());
        if (mkdir(probe.c_str(), 0755) != 0) continue;
        const bool counts = std::ifstream(probe + "/pids.max").good();
        rmdir(probe.c_str());
        if (counts) return root;
    }
    return "";
}

std::string taskGroup;  // the child's group, made by newKernelAtTheGroupTaskLimit

bool writeGroupFile(const std::string &file, const std::string &text) {
    std::ofstream out(file);
    out << text << std::flush;
    return bool(out);
}

// The end of a child that moved into its own group (taskGroup): back to the
// root group, the group removed, and the child's own folder too (the
// parent removes the one it made).
[[noreturn]] void leaveTaskGroupAndEnd(const std::string &root, const std::string &folder) {
    qltest::childCheck(writeGroupFile(root + "/cgroup.procs", std::to_string(getpid())), 20,
                       std::strerror(errno));
    qltest::childCheck(rmdir(taskGroup.c_str()) == 0, 21, std::strerror(errno));
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    std::exit(0);
}

// A child process that has started and computed, and then moves into a new
// control group whose task limit (pids.max) its threads have reached
// (refusedUntilLifted); it moves back and removes the group at its end.
[[noreturn]] void newKernelAtTheGroupTaskLimit(const std::string &root, const std::string &folder,
                                               const NewKernelCall &c) {
    alarm(300);
    computeFirst(folder);
    // Named after the test's process too, so that it removes only its own.
    taskGroup = root + "/ql_tasks_" + std::to_string(getppid()) + "_" + std::to_string(getpid());
    qltest::childCheck(mkdir(taskGroup.c_str(), 0755) == 0, 3, std::strerror(errno));
    qltest::childCheck(writeGroupFile(taskGroup + "/cgroup.procs", std::to_string(getpid())), 4,
                       std::strerror(errno));
    reachTaskLimit([](rlim_t tasks) {
        return writeGroupFile(taskGroup + "/pids.max", std::to_string(tasks));
    });
    refusedUntilLifted(c, [] { return writeGroupFile(taskGroup + "/pids.max", "max"); });
    leaveTaskGroupAndEnd(root, folder);
}

TEST(StartupFailure, ANewKernelAtAControlGroupsTaskLimitIsRefusedAndComputesLater) {
    const std::string root = taskGroupRoot();
    if (root.empty()) GTEST_SKIP() << "no control group of the pids controller can be made here";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const NewKernelCall &c : kNewKernelCalls) {
        char folder[] = "/tmp/ql_task_group_XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        EXPECT_EXIT(newKernelAtTheGroupTaskLimit(root, folder, c), ::testing::ExitedWithCode(0), "")
            << c.name;
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    // The groups of its children that failed before removing theirs.
    const std::string ours = "ql_tasks_" + std::to_string(getpid()) + "_";
    for (const auto &entry : std::filesystem::directory_iterator(root))
        if (entry.path().filename().string().rfind(ours, 0) == 0) rmdir(entry.path().c_str());
}

// A child process that has started and computed, and then moves into a new
// control group with another process, whose limit leaves one task: one the
// other process may take before PoCL's linker starts, which would then end
// the process. The call is refused (refusedUntilLifted); the other process
// ends with the child (or within the child's bound).
[[noreturn]] void newKernelBesideAnotherProcessOfTheGroup(const std::string &root,
                                                          const std::string &folder,
                                                          const NewKernelCall &c) {
    alarm(300);
    computeFirst(folder);
    taskGroup = root + "/ql_shared_" + std::to_string(getppid()) + "_" + std::to_string(getpid());
    qltest::childCheck(mkdir(taskGroup.c_str(), 0755) == 0, 3, std::strerror(errno));
    qltest::childCheck(writeGroupFile(taskGroup + "/cgroup.procs", std::to_string(getpid())), 4,
                       std::strerror(errno));
    const pid_t other = fork();
    if (other == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        alarm(300);
        for (;;) pause();
    }
    qltest::childCheck(other > 0, 5, std::strerror(errno));
    const std::string oneLeft = std::to_string(threadCount() + 2);
    qltest::childCheck(writeGroupFile(taskGroup + "/pids.max", oneLeft), 6, std::strerror(errno));
    refusedUntilLifted(c, [] { return writeGroupFile(taskGroup + "/pids.max", "max"); });
    kill(other, SIGKILL);
    waitpid(other, nullptr, 0);
    leaveTaskGroupAndEnd(root, folder);
}

TEST(StartupFailure, ANewKernelBesideAnotherProcessAtAGroupsTaskLimitIsRefusedAndComputesLater) {
    const std::string root = taskGroupRoot();
    if (root.empty()) GTEST_SKIP() << "no control group of the pids controller can be made here";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const NewKernelCall &c : kNewKernelCalls) {
        char folder[] = "/tmp/ql_task_shared_XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        EXPECT_EXIT(newKernelBesideAnotherProcessOfTheGroup(root, folder, c),
                    ::testing::ExitedWithCode(0), "")
            << c.name;
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    const std::string ours = "ql_shared_" + std::to_string(getpid()) + "_";
    for (const auto &entry : std::filesystem::directory_iterator(root))
        if (entry.path().filename().string().rfind(ours, 0) == 0) rmdir(entry.path().c_str());
}

// A process of the child's group that, told so through its pipes, takes every
// task the group's limit leaves (processes that wait) and holds them, then
// gives them back; it ends with the child.
struct TaskTaker {
    pid_t pid = -1;
    int ask = -1, told = -1;

    static void run(int ask, int tell) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        alarm(300);
        std::vector<pid_t> held;
        char command = 0;
        while (read(ask, &command, 1) == 1) {
            if (command == 't') {
                for (pid_t taken; (taken = fork()) != -1; held.push_back(taken))
                    if (taken == 0) {
                        prctl(PR_SET_PDEATHSIG, SIGKILL);
                        for (;;) pause();
                    }
            } else {
                for (pid_t each : held) kill(each, SIGKILL);
                for (pid_t each : held) waitpid(each, nullptr, 0);
                held.clear();
            }
            const char count = char(held.size());
            if (write(tell, &count, 1) != 1) _exit(1);
        }
        _exit(0);
    }

    bool start() {
        int toIt[2], fromIt[2];
        if (pipe(toIt) != 0 || pipe(fromIt) != 0) return false;
        pid = fork();
        if (pid == 0) run(toIt[0], fromIt[1]);
        close(toIt[0]);
        close(fromIt[1]);
        ask = toIt[1];
        told = fromIt[0];
        return pid > 0;
    }

    // The tasks it holds once it has done what command asks ('t' take all,
    // 'f' free them); -1 when it did not answer.
    int order(char command) {
        char count = 0;
        if (write(ask, &command, 1) != 1 || read(told, &count, 1) != 1) return -1;
        return count;
    }
};

TaskTaker taskTaker;

// A child process that has started and computed, and then moves into a new
// control group with another process (TaskTaker). Its limit leaves room for
// a launch at a new size when the library looks; the launch is then held
// on the queue (behind a marker that waits for an event of the child's)
// while the other process takes every task the limit leaves, and only then
// runs, which has PoCL build the kernel's code and start its linker. The
// launch computes; a later one, while the tasks stay taken, is refused, and
// computes once they are given back.
[[noreturn]] void newKernelWhileAnotherProcessTakesTheRoom(const std::string &root,
                                                           const std::string &folder,
                                                           const std::string &owner) {
    alarm(300);
    computeFirst(folder);
    taskGroup = root + "/ql_taken_" + owner + "_" + std::to_string(getpid());
    qltest::childCheck(mkdir(taskGroup.c_str(), 0755) == 0, 3, std::strerror(errno));
    qltest::childCheck(writeGroupFile(taskGroup + "/cgroup.procs", std::to_string(getpid())), 4,
                       std::strerror(errno));
    qltest::childCheck(taskTaker.start(), 5, std::strerror(errno));
    // Room for 4 beyond the two processes' tasks: more than the other
    // process's 1 that the library keeps for it.
    const std::string room = std::to_string(threadCount() + 1 + 4);
    qltest::childCheck(writeGroupFile(taskGroup + "/pids.max", room), 6, std::strerror(errno));

    cl_command_queue queue = nullptr;
    qltest::childCheck(qlcl_get_queue(&queue, false) == QL_SUCCESS, 7, qltest::lastError());
    cl_context context = nullptr;
    clGetCommandQueueInfo(queue, CL_QUEUE_CONTEXT, sizeof context, &context, nullptr);
    cl_int status = CL_SUCCESS;
    cl_event gate = clCreateUserEvent(context, &status);
    qltest::childCheck(status == CL_SUCCESS, 8, std::to_string(status));
    qltest::childCheck(clEnqueueMarkerWithWaitList(queue, 1, &gate, nullptr) == CL_SUCCESS, 9,
                       "marker");
    const dim_t n = 5;
    ql_array a = nullptr, b = nullptr;
    qltest::childCheck(ql_constant(&a, 2, 1, &n, f32) == QL_SUCCESS, 10, qltest::lastError());
    qltest::childCheck(ql_mul(&b, a, a, false) == QL_SUCCESS, 11, qltest::lastError());
    qltest::childCheck(ql_eval(b) == QL_SUCCESS, 12, qltest::lastError());
    qltest::childCheck(taskTaker.order('t') > 0, 13, "no task was taken");
    clSetUserEventStatus(gate, CL_COMPLETE);
    float values[5] = {};
    qltest::childCheck(ql_get_data_ptr(values, b) == QL_SUCCESS, 14, qltest::lastError());
    qltest::childCheck(values[0] == 4 && values[4] == 4, 15, "wrong values");
    for (ql_array arr : {a, b}) ql_release_array(arr);
    clReleaseEvent(gate);
    refusedUntilLifted(kNewKernelCalls[1], [] { return taskTaker.order('f') == 0; });
    kill(taskTaker.pid, SIGKILL);
    waitpid(taskTaker.pid, nullptr, 0);
    leaveTaskGroupAndEnd(root, folder);
}

// The case above in up to three processes, each with a new PoCL folder (so
// each builds and links the kernel), ending with the first that computes.
// Its waiting thread ends as PoCL writes the kernel's object, and the
// linker starts a moment later: on a loaded machine the thread can be late
// for that moment, now and then, and the link fails. The old code, which
// held no task, fails every attempt.
[[noreturn]] void newKernelWhileAnotherProcessTakesTheRoomInAttempts(const std::string &root) {
    const std::string owner = std::to_string(getppid());
    int status = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        char folder[] = "/tmp/ql_task_taken_XXXXXX";
        if (mkdtemp(folder) == nullptr) _exit(30);
        const pid_t child = fork();
        if (child == 0) newKernelWhileAnotherProcessTakesTheRoom(root, folder, owner);
        const bool waited = child > 0 && waitpid(child, &status, 0) == child;
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
        if (!waited) _exit(31);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) _exit(0);
    }
    if (WIFSIGNALED(status)) {
        std::fprintf(stderr, "every attempt died; the last of signal %d\n", WTERMSIG(status));
        _exit(32);
    }
    _exit(WEXITSTATUS(status));
}

TEST(StartupFailure, ANewKernelWhileAnotherProcessTakesTheGroupsRoomComputesOrIsRefused) {
    const std::string root = taskGroupRoot();
    if (root.empty()) GTEST_SKIP() << "no control group of the pids controller can be made here";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(newKernelWhileAnotherProcessTakesTheRoomInAttempts(root),
                ::testing::ExitedWithCode(0), "");
    const std::string ours = "ql_taken_" + std::to_string(getpid()) + "_";
    for (const auto &entry : std::filesystem::directory_iterator(root))
        if (entry.path().filename().string().rfind(ours, 0) == 0) rmdir(entry.path().c_str());
}

// The limit file of the group above the child's, which the child cannot see
// from its control-group namespace and writes through this descriptor
// (newKernelAtAHiddenParentsTaskLimit).
int hiddenLimit = -1;

bool writeHiddenLimit(const std::string &text) {
    return lseek(hiddenLimit, 0, SEEK_SET) == 0 &&
           write(hiddenLimit, text.data(), text.size()) == ssize_t(text.size());
}

// Enters a control-group namespace of the process's group, in a mount
// namespace of its own where the pids controller's hierarchy at root is
// mounted again (in place of the mount the process had) as the namespace
// shows it, as a container's is: the group
// is its root, and the groups above it are not seen. False when the system
// does not let the process.
bool enterGroupNamespace(const std::string &root) {
    const bool unified = root == "/sys/fs/cgroup";
    return unshare(CLONE_NEWCGROUP | CLONE_NEWNS) == 0 &&
           mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           umount2(root.c_str(), MNT_DETACH) == 0 &&
           mount("cgroup", root.c_str(), unified ? "cgroup2" : "cgroup", 0,
                 unified ? nullptr : "pids") == 0;
}

// The groups of a test below: the parent with the limit, and the child's
// own group below it, "max".
std::string hiddenParent(const std::string &root, pid_t test, pid_t child) {
    return root + "/ql_hidden_" + std::to_string(test) + "_" + std::to_string(child);
}

// A child process in a group of its own without a limit, below a group
// whose task limit its threads reach (refusedUntilLifted), seen from a
// control-group namespace where its own group is the root: the limit that
// holds is one it cannot read.
[[noreturn]] void newKernelAtAHiddenParentsTaskLimit(const std::string &root,
                                                     const std::string &folder,
                                                     const NewKernelCall &c) {
    alarm(300);
    const std::string parent = hiddenParent(root, getppid(), getpid());
    qltest::childCheck(
        mkdir(parent.c_str(), 0755) == 0 && mkdir((parent + "/own").c_str(), 0755) == 0, 3,
        std::strerror(errno));
    hiddenLimit = open((parent + "/pids.max").c_str(), O_WRONLY | O_CLOEXEC);
    qltest::childCheck(hiddenLimit >= 0, 4, std::strerror(errno));
    qltest::childCheck(writeGroupFile(parent + "/own/cgroup.procs", std::to_string(getpid())), 5,
                       std::strerror(errno));
    qltest::childCheck(enterGroupNamespace(root), 6, std::strerror(errno));
    qltest::childCheck(std::ifstream(root + "/pids.max").good(), 9,
                       "the own group is not the root");
    computeFirst(folder);
    reachTaskLimit([](rlim_t tasks) { return writeHiddenLimit(std::to_string(tasks)); });
    refusedUntilLifted(c, [] { return writeHiddenLimit("max"); });
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);  // the child's own, as above
    std::exit(0);
}

// Whether a child process can enter a control-group namespace as above.
bool groupNamespacesWork(const std::string &root) {
    const pid_t child = fork();
    if (child == 0) _exit(enterGroupNamespace(root) ? 0 : 1);
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

TEST(StartupFailure, ANewKernelAtAHiddenParentGroupsTaskLimitIsRefusedAndComputesLater) {
    const std::string root = taskGroupRoot();
    if (root.empty()) GTEST_SKIP() << "no control group of the pids controller can be made here";
    if (!groupNamespacesWork(root))
        GTEST_SKIP() << "no control-group namespace with a hierarchy of its own can be made here";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const NewKernelCall &c : kNewKernelCalls) {
        char folder[] = "/tmp/ql_task_hidden_XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        EXPECT_EXIT(newKernelAtAHiddenParentsTaskLimit(root, folder, c),
                    ::testing::ExitedWithCode(0), "")
            << c.name;
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    // The children's groups, which they leave when they end.
    const std::string ours = "ql_hidden_" + std::to_string(getpid()) + "_";
    for (const auto &entry : std::filesystem::directory_iterator(root)) {
        if (entry.path().filename().string().rfind(ours, 0) != 0) continue;
        rmdir((entry.path().string() + "/own").c_str());
        EXPECT_EQ(0, rmdir(entry.path().c_str())) << entry.path() << ": " << std::strerror(errno);
    }
}

// Makes every later start of a thread or process by this process fail with
// EAGAIN, as at a task limit; false when the system does not let it.
bool forbidNewTasks() {
    const unsigned refuse = SECCOMP_RET_ERRNO | (EAGAIN & SECCOMP_RET_DATA);
    sock_filter rules[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 0, 6),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_clone, 4, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_clone3, 3, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_fork, 2, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_vfork, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, refuse),
    };
    const sock_fprog program{static_cast<unsigned short>(sizeof rules / sizeof rules[0]), rules};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// Why a child cannot forbid itself new tasks, or empty when it can.
std::string whyNoTaskFilter() {
    const pid_t child = fork();
    if (child == 0) _exit(forbidNewTasks() && !threadStarts() ? 0 : 1);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return std::strerror(errno);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "the system does not let a process filter its own calls";
    return "";
}

// An identity matrix batch of 1 x 1 x count, evaluated: its launch has
// work-groups of one size and count of them. The call's code; whether it is
// right in *right.
ql_err identityBatch(dim_t count, bool *right) {
    const dim_t dims[3] = {1, 1, count};
    ql_array ones = nullptr;
    std::vector<float> values(size_t(count), 0.0f);
    ql_err code = ql_identity(&ones, 3, dims, f32);
    if (code == QL_SUCCESS) code = ql_get_data_ptr(values.data(), ones);
    *right = true;
    for (float v : values) *right = *right && v == 1;
    if (ones) ql_release_array(ones);
    return code;
}

// A child that has computed once and can then start no thread or process:
// 50 launches of a kernel it ran at new global sizes with its work-group
// size compute (the platform makes no new code for them, and the library's
// own checks of a new size start nothing).
[[noreturn]] void newSizesWithoutNewTasks() {
    alarm(300);
    bool right = false;
    qltest::childCheck(identityBatch(1, &right) == QL_SUCCESS && right, 1, qltest::lastError());
    qltest::childCheck(forbidNewTasks(), 2, std::strerror(errno));
    for (dim_t count = 2; count < 52; count++) {
        const ql_err code = identityBatch(count, &right);
        qltest::childCheck(
            code == QL_SUCCESS, 10,
            std::to_string(count) + ": " + std::to_string(code) + " " + qltest::lastError());
        qltest::childCheck(right, 11, std::to_string(count) + ": wrong values");
    }
    std::exit(0);
}

TEST(StartupFailure, LaunchesAtNewSizesStartNoTask) {
    const std::string noFilter = whyNoTaskFilter();
    if (!noFilter.empty()) GTEST_SKIP() << noFilter;
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(newSizesWithoutNewTasks(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
