// The store of built programs on disk: digests, the file format and its
// checks, and building through it, damaged files included.
#include "opencl_test_util.hpp"

#include <core/util.hpp>
#include <kernel/compute_run.hpp>
#include <platform.hpp>
#include <program.hpp>
#include <program_store.hpp>

#include <quelor.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/file.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace opencl;

namespace {

// A fresh directory under the system's temporary one, removed afterwards.
class TempDir {
  public:
    TempDir() {
        char name[] = "/tmp/ql_program_store_XXXXXX";
        path_ = mkdtemp(name) ? name : "";
    }
    ~TempDir() {
        for (const std::string &f : entries()) std::remove((path_ + "/" + f).c_str());
        rmdir(path_.c_str());
    }
    const std::string &path() const { return path_; }
    // The kept binaries.
    std::vector<std::string> files() const {
        std::vector<std::string> out;
        for (const std::string &f : entries())
            if (f.size() > 4 && f.compare(f.size() - 4, 4, ".bin") == 0) out.push_back(f);
        return out;
    }

  private:
    std::vector<std::string> entries() const {
        std::vector<std::string> out;
        if (DIR *d = opendir(path_.c_str())) {
            while (dirent *e = readdir(d))
                if (e->d_name[0] != '.') out.push_back(e->d_name);
            closedir(d);
        }
        return out;
    }

    std::string path_;
};

std::vector<char> readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::string &path, const std::vector<char> &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

const char *kSquare =
    "__kernel void square(__global float *x) { x[get_global_id(0)] *= x[get_global_id(0)]; }\n";

}  // namespace

TEST(ProgramStore, DigestTakesEveryPartWithItsLength) {
    const store::Digest base = store::digestOf({"ab", "c"});
    const std::vector<std::vector<std::string>> others = {
        {"a", "bc"}, {"abc"}, {"ab", "c", ""}, {"ab", "d"}, {"c", "ab"}};
    for (const auto &parts : others) {
        const store::Digest d = store::digestOf(parts);
        EXPECT_FALSE(d.high == base.high && d.low == base.low) << parts.size();
    }
    EXPECT_EQ(store::digestOf({"ab", "c"}).hex(), base.hex());
    EXPECT_EQ(32u, base.hex().size());
}

TEST(ProgramStore, DirectoryFromTheEnvironment) {
    {
        ocltest::ScopedEnv off("QL_OPENCL_PROGRAM_CACHE", "0");
        EXPECT_EQ("", store::directory());
    }
    {
        // Lock files stay in the user's cache whatever store a process uses.
        ocltest::ScopedEnv other("QL_OPENCL_PROGRAM_CACHE", "/tmp/elsewhere");
        ocltest::ScopedEnv xdg("XDG_CACHE_HOME", "/somewhere");
        EXPECT_EQ("/somewhere/quelor/locks", store::lockDirectory());
    }
    ocltest::ScopedEnv unset("QL_OPENCL_PROGRAM_CACHE", nullptr);
    {
        ocltest::ScopedEnv xdg("XDG_CACHE_HOME", "/somewhere");
        EXPECT_EQ("/somewhere/quelor/opencl", store::directory());
    }
    ocltest::ScopedEnv noXdg("XDG_CACHE_HOME", "relative");
    {
        ocltest::ScopedEnv home("HOME", "/home/user");
        EXPECT_EQ("/home/user/.cache/quelor/opencl", store::directory());
        EXPECT_EQ("/home/user/.cache/quelor/locks", store::lockDirectory());
    }
    ocltest::ScopedEnv noHome("HOME", nullptr);
    EXPECT_EQ("", store::directory());
}

// A kept binary comes back as it was; any damage to its file makes it
// unreadable rather than wrong.
TEST(ProgramStore, DamagedFilesAreIgnored) {
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string sub = dir.path() + "/nested";
    const store::Digest key = store::digestOf({"key"});
    const std::vector<unsigned char> binary = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_TRUE(store::load(sub, key).empty());
    store::save(sub, key, binary);
    EXPECT_EQ(binary, store::load(sub, key));
    EXPECT_TRUE(store::load(sub, store::digestOf({"other"})).empty());
    const std::string file = sub + "/" + key.hex() + ".bin";
    const std::vector<char> good = readFile(file);
    ASSERT_FALSE(good.empty());
    struct Damage {
        const char *what;
        std::vector<char> bytes;
    };
    std::vector<char> flipped = good, early = good, magic = good, longer = good, keyed = good;
    flipped.back() ^= 1;
    early[40] ^= 0x10;  // the first byte of the binary
    magic[0] = 'X';
    longer.push_back(0);
    keyed[8] ^= 1;
    const Damage damages[] = {{"a byte of the binary", flipped},
                              {"the first byte of the binary", early},
                              {"the magic", magic},
                              {"bytes after the binary", longer},
                              {"the key in the header", keyed},
                              {"cut short", std::vector<char>(good.begin(), good.end() - 1)},
                              {"header only", std::vector<char>(good.begin(), good.begin() + 40)},
                              {"empty", {}}};
    for (const Damage &d : damages) {
        writeFile(file, d.bytes);
        EXPECT_TRUE(store::load(sub, key).empty()) << d.what;
    }
    std::remove(file.c_str());
    rmdir(sub.c_str());
}

// Entries that are not the user's alone are never loaded: a folder that
// other users can write is neither read nor written, and a file that
// another user can write, or owns, is passed over.
TEST(ProgramStore, EntriesOtherUsersCanWriteAreNotLoaded) {
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string sub = dir.path() + "/kept";
    const store::Digest key = store::digestOf({"key"}), other = store::digestOf({"other"});
    const std::vector<unsigned char> binary = {9, 8, 7, 6, 5};
    store::save(sub, key, binary);
    ASSERT_EQ(binary, store::load(sub, key));
    const std::string file = sub + "/" + key.hex() + ".bin";
    ASSERT_EQ(0, chmod(sub.c_str(), 0777));
    EXPECT_TRUE(store::load(sub, key).empty());
    store::save(sub, other, binary);
    EXPECT_NE(0, access((sub + "/" + other.hex() + ".bin").c_str(), F_OK));
    ASSERT_EQ(0, chmod(sub.c_str(), 0700));
    EXPECT_EQ(binary, store::load(sub, key));
    ASSERT_EQ(0, chmod(file.c_str(), 0660));
    EXPECT_TRUE(store::load(sub, key).empty());
    ASSERT_EQ(0, chmod(file.c_str(), 0600));
    EXPECT_EQ(binary, store::load(sub, key));
    if (geteuid() == 0) {
        ASSERT_EQ(0, chown(file.c_str(), 65534, 65534));
        EXPECT_TRUE(store::load(sub, key).empty());
    }
    std::remove(file.c_str());
    rmdir(sub.c_str());
}

// Building through the store: the first build keeps the binary, the next one
// loads it, and a kept file the device refuses is rebuilt from source.
TEST(ProgramStore, BuildsKeepAndReuseBinaries) {
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    ocltest::ScopedEnv use("QL_OPENCL_PROGRAM_CACHE", dir.path().c_str());
    const int len = static_cast<int>(std::strlen(kSquare));
    auto run = [&](const cl::Program &prog) {
        cl::Kernel k(prog, "square");
        std::vector<float> host = {1, 2, 3, 4};
        cl::Buffer buf(activeContext(), CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR,
                       host.size() * sizeof(float), host.data());
        k.setArg(0, buf);
        activeQueue().enqueueNDRangeKernel(k, cl::NullRange, cl::NDRange(host.size()));
        activeQueue().enqueueReadBuffer(buf, CL_TRUE, 0, host.size() * sizeof(float), host.data());
        return host;
    };
    const std::vector<float> want = {1, 4, 9, 16};
    cl::Program first;
    compileProgram(first, kSquare, len, " -D STORE_TEST=1");
    EXPECT_EQ(want, run(first));
    const std::vector<std::string> kept = dir.files();
    ASSERT_EQ(1u, kept.size());
    EXPECT_NE(std::string::npos, kept[0].find(".bin"));
    const std::string file = dir.path() + "/" + kept[0];
    const std::vector<char> good = readFile(file);

    cl::Program second;
    compileProgram(second, kSquare, len, " -D STORE_TEST=1");
    EXPECT_EQ(want, run(second));
    // Loaded from the binary: the runtime holds no source for it.
    EXPECT_EQ("", std::string(second.getInfo<CL_PROGRAM_SOURCE>().c_str()));
    // Other options are another program.
    cl::Program third;
    compileProgram(third, kSquare, len, " -D STORE_TEST=2");
    EXPECT_EQ(2u, dir.files().size());

    // A file that passes the store's checks but holds no valid binary: the
    // device refuses it, the source is built and its binary kept in
    // the file's place.
    const std::vector<unsigned char> junk(64, 0x5a);
    const store::Digest key = store::digestOf({"unused"});
    store::save(dir.path(), key, junk);
    const std::vector<char> junkFile = readFile(dir.path() + "/" + key.hex() + ".bin");
    std::vector<char> forged = junkFile;
    std::copy(good.begin(), good.begin() + 24, forged.begin());  // magic and key
    writeFile(file, forged);
    cl::Program rebuilt;
    compileProgram(rebuilt, kSquare, len, " -D STORE_TEST=1");
    EXPECT_EQ(want, run(rebuilt));
    EXPECT_NE(forged, readFile(file));
    cl::Program reloaded;
    compileProgram(reloaded, kSquare, len, " -D STORE_TEST=1");
    EXPECT_EQ("", std::string(reloaded.getInfo<CL_PROGRAM_SOURCE>().c_str()));
    EXPECT_EQ(want, run(reloaded));
}

// Holders of one key's lock take turns, across threads as across processes;
// keys of other stripes do not wait.
TEST(ProgramStore, LockMakesBuildersOfOneProgramTakeTurns) {
    TempDir dir;
    const store::Digest key{1, 7};
    std::atomic<bool> released{false}, sawRelease{false};
    std::thread other;
    {
        store::Lock first(dir.path(), key);
        ASSERT_TRUE(first.held());
        store::Lock elsewhere(dir.path(), store::Digest{1, 8});
        EXPECT_TRUE(elsewhere.held());
        other = std::thread([&] {
            store::Lock second(dir.path(), key);
            sawRelease = released.load() && second.held();
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        released = true;
    }
    other.join();
    EXPECT_TRUE(sawRelease);
    EXPECT_FALSE(store::Lock("", key).held());
    EXPECT_FALSE(store::Lock("/proc/no-such-place", key).held());
}

// With the store off, the library's builds and the first call of a
// device-library call site still take turns on the lock files: the OpenCL
// implementation's own cache, which breaks when processes build one program
// at once, is shared whether or not the library keeps binaries. While every
// lock is held, neither may finish (the program is built once before, so
// that a build that did not wait would end well within the second given).
TEST(ProgramStore, BuildsTakeTurnsWithTheStoreOff) {
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    ocltest::ScopedEnv off("QL_OPENCL_PROGRAM_CACHE", "0");
    ocltest::ScopedEnv xdg("XDG_CACHE_HOME", dir.path().c_str());
    const int len = static_cast<int>(std::strlen(kSquare));
    cl::Program warm;
    compileProgram(warm, kSquare, len, " -D STORE_TEST=3");
    std::atomic<bool> released{false}, builtEarly{false}, ranEarly{false};
    std::atomic<int> ended{0};
    std::thread builder, caller;
    {
        std::vector<store::Lock> stripes;
        for (uint64_t i = 0; i < store::Lock::kLockStripes; i++) {
            stripes.emplace_back(store::lockDirectory(), store::Digest{0, i});
            ASSERT_TRUE(stripes.back().held());
        }
        builder = std::thread([&] {
            cl::Program prog;
            compileProgram(prog, kSquare, len, " -D STORE_TEST=3");
            builtEarly = !released.load();
            ++ended;
        });
        caller = std::thread([&] {
            kernel::runCompute(
                "store off", [&](boost::compute::command_queue &) { ranEarly = !released.load(); });
            ++ended;
        });
        for (int wait = 0; wait < 100 && ended.load() < 2; wait++)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        released = true;
    }
    builder.join();
    caller.join();
    EXPECT_FALSE(builtEarly);
    EXPECT_FALSE(ranEarly);
    std::filesystem::remove_all(dir.path() + "/quelor");
}

// The compiler settings of the environment, as the store's keys take them:
// each variable of the list that is set, and of the extra build flags all
// but the -w that only silences warnings.
TEST(ProgramStore, CompilerSettingsFromTheEnvironment) {
    std::vector<std::unique_ptr<ocltest::ScopedEnv>> unset;
    for (const char *name : store::kCompilerSettings)
        unset.push_back(std::make_unique<ocltest::ScopedEnv>(name, nullptr));
    const struct {
        const char *name, *value;
        std::vector<std::string> settings;
    } cases[] = {
        {"POCL_EXTRA_BUILD_FLAGS", "", {}},
        {"POCL_EXTRA_BUILD_FLAGS", "-w", {}},
        {"POCL_EXTRA_BUILD_FLAGS",
         " -w  -cl-fast-relaxed-math -w",
         {"POCL_EXTRA_BUILD_FLAGS=-cl-fast-relaxed-math"}},
        {"POCL_EXTRA_BUILD_FLAGS",
         "-cl-mad-enable -O0",
         {"POCL_EXTRA_BUILD_FLAGS=-cl-mad-enable -O0"}},
        {"POCL_WORK_GROUP_METHOD", "loops", {"POCL_WORK_GROUP_METHOD=loops"}},
        {"POCL_LLVM_CPU_NAME", "generic", {"POCL_LLVM_CPU_NAME=generic"}},
    };
    EXPECT_TRUE(store::compilerSettings().empty());
    for (const auto &c : cases) {
        ocltest::ScopedEnv set(c.name, c.value);
        EXPECT_EQ(c.settings, store::compilerSettings()) << c.name << "=\"" << c.value << "\"";
    }
}

namespace {

const char *kSelfEqual =
    "__kernel void self_equal(__global const float *x, __global int *out) {\n"
    "    out[get_global_id(0)] = x[get_global_id(0)] == x[get_global_id(0)];\n"
    "}\n";

// Whether the program's kernel finds a NaN equal to itself: 0 by the
// language's rules, 1 where fast math lets the compiler assume no NaN.
int nanEqualsItself(const cl::Program &prog) {
    cl::Kernel k(prog, "self_equal");
    float nan = std::numeric_limits<float>::quiet_NaN();
    int out = -1;
    cl::Buffer x(activeContext(), CL_MEM_READ_ONLY | CL_MEM_COPY_HOST_PTR, sizeof nan, &nan);
    cl::Buffer result(activeContext(), CL_MEM_WRITE_ONLY, sizeof out);
    k.setArg(0, x);
    k.setArg(1, result);
    activeQueue().enqueueNDRangeKernel(k, cl::NullRange, cl::NDRange(1));
    activeQueue().enqueueReadBuffer(result, CL_TRUE, 0, sizeof out, &out);
    return out;
}

// Starts this test program's test `name` (a disabled one) in a new process,
// with the variables of `set` set (a null value unsets one); its process id,
// or -1.
pid_t startChild(const std::string &name,
                 const std::vector<std::pair<std::string, const char *>> &set) {
    std::vector<std::string> texts;
    // The child runs its one test whatever shard of the suite this process
    // runs.
    std::vector<std::pair<std::string, const char *>> dropped = set;
    dropped.push_back({"GTEST_TOTAL_SHARDS", nullptr});
    dropped.push_back({"GTEST_SHARD_INDEX", nullptr});
    for (char **var = environ; *var != nullptr; ++var) {
        const std::string text = *var;
        bool replaced = false;
        for (const auto &item : dropped)
            replaced = replaced || text.compare(0, item.first.size() + 1, item.first + "=") == 0;
        if (!replaced) texts.push_back(text);
    }
    for (const auto &item : set)
        if (item.second != nullptr) texts.push_back(item.first + "=" + item.second);
    std::vector<char *> envp;
    for (std::string &text : texts) envp.push_back(&text[0]);
    envp.push_back(nullptr);
    const std::string filter = "--gtest_filter=" + name;
    char *argv[] = {const_cast<char *>("/proc/self/exe"), const_cast<char *>(filter.c_str()),
                    const_cast<char *>("--gtest_also_run_disabled_tests"), nullptr};
    const pid_t child = fork();
    if (child == 0) {
        execve("/proc/self/exe", argv, envp.data());
        _exit(127);
    }
    return child;
}

// The exit code of child once it ends (128 and the signal when one ended it).
int exitCode(pid_t child) {
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Runs the disabled test `name` in a new process (see startChild); its exit
// code.
int runChild(const std::string &name,
             const std::vector<std::pair<std::string, const char *>> &set) {
    return exitCode(startChild(name, set));
}

}  // namespace

// A process of the test below: builds the kernel through the store named by
// the environment and checks what it finds (QL_TEST_NAN_EQUAL) and whether
// the binary was loaded from the store (QL_TEST_LOADED, 0 or 1).
TEST(ProgramStoreChild, DISABLED_BuildSelfEqual) {
    const char *equal = std::getenv("QL_TEST_NAN_EQUAL");
    const char *loaded = std::getenv("QL_TEST_LOADED");
    ASSERT_TRUE(equal != nullptr && loaded != nullptr);
    cl::Program prog;
    compileProgram(prog, kSelfEqual, static_cast<int>(std::strlen(kSelfEqual)), " -D STORE_TEST=4");
    EXPECT_EQ(std::atoi(equal), nanEqualsItself(prog));
    const std::string source = prog.getInfo<CL_PROGRAM_SOURCE>().c_str();
    EXPECT_EQ(std::atoi(loaded) == 1, source.empty()) << "loaded from the store";
}

// The OpenCL implementation's own compiler flags in the environment change
// the binary: a process with fast math and a default one that share a store
// each get the binary of their own flags, whichever of them came first, and
// later processes of either kind load theirs. (PoCL reads the flags once per
// process, so each build is a process of its own.)
TEST(ProgramStore, CompilerFlagsOfTheEnvironmentKeepBinariesApart) {
    const char *const fast = "-cl-fast-relaxed-math";
    for (const bool fastFirst : {false, true}) {
        TempDir dir;
        ASSERT_FALSE(dir.path().empty());
        const char *const order[2] = {fastFirst ? fast : nullptr, fastFirst ? nullptr : fast};
        for (const char *loaded : {"0", "1"}) {
            for (const char *flags : order) {
                const std::string label =
                    std::string(fastFirst ? "fast math first" : "default first") + ", " +
                    (flags ? flags : "default") + (*loaded == '1' ? ", again" : ", first build");
                EXPECT_EQ(0, runChild("ProgramStoreChild.DISABLED_BuildSelfEqual",
                                      {{"POCL_EXTRA_BUILD_FLAGS", flags},
                                       {"QL_OPENCL_PROGRAM_CACHE", dir.path().c_str()},
                                       {"QL_TEST_NAN_EQUAL", flags ? "1" : "0"},
                                       {"QL_TEST_LOADED", loaded}}))
                    << label;
            }
        }
        EXPECT_EQ(2u, dir.files().size());
    }
}

// A process of the test below: takes the lock of QL_TEST_LOCK_KEY in the
// folder QL_TEST_LOCK_DIR and stops itself while it holds it, as a process
// stopped by Ctrl-Z or a debugger during its first build.
TEST(ProgramStoreChild, DISABLED_HoldLockStopped) {
    const char *dir = std::getenv("QL_TEST_LOCK_DIR");
    const char *key = std::getenv("QL_TEST_LOCK_KEY");
    ASSERT_TRUE(dir != nullptr && key != nullptr);
    const store::Lock lock(dir, store::Digest{0, std::strtoull(key, nullptr, 10)});
    ASSERT_TRUE(lock.held());
    raise(SIGSTOP);
}

// A process stopped while it holds a lock does not stop the work of
// others: the lock is given up at once, not after the longest wait, and
// the program is built without it. The stopped holder is killed after the
// checks (which releases its lock), or as soon as the waiter has taken too
// long, so that a waiter that waits for ever fails instead of hanging.
TEST(ProgramStore, AStoppedHolderDoesNotStopOthers) {
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const store::Digest key{0, 11};
    const pid_t holder =
        startChild("ProgramStoreChild.DISABLED_HoldLockStopped",
                   {{"QL_TEST_LOCK_DIR", dir.path().c_str()}, {"QL_TEST_LOCK_KEY", "11"}});
    ASSERT_GT(holder, 0);
    int status = 0;
    ASSERT_EQ(holder, waitpid(holder, &status, WUNTRACED));
    ASSERT_TRUE(WIFSTOPPED(status)) << "the holder ended with status " << status;
    std::atomic<bool> done{false}, held{true};
    std::thread waiter([&] {
        held = store::Lock(dir.path(), key).held();
        done = true;
    });
    // Far longer than the check takes, shorter than the longest wait.
    const auto limit = std::chrono::steady_clock::now() + store::Lock::kLongestWait / 2;
    while (!done && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const bool gaveUp = done;
    kill(holder, SIGKILL);
    waiter.join();
    EXPECT_EQ(128 + SIGKILL, exitCode(holder));
    EXPECT_TRUE(gaveUp) << "the lock of a stopped process was waited for";
    EXPECT_FALSE(held);
    // Once the holder is gone the lock is taken again.
    EXPECT_TRUE(store::Lock(dir.path(), key).held());
}

namespace {

// Sets the longest wait of the build locks while it lives.
class ScopedLongestWait {
  public:
    explicit ScopedLongestWait(std::chrono::milliseconds wait) {
        store::Lock::setLongestWaitForTesting(wait);
    }
    ~ScopedLongestWait() {
        store::Lock::setLongestWaitForTesting(
            std::chrono::duration_cast<std::chrono::milliseconds>(store::Lock::kLongestWait));
    }
};

constexpr std::chrono::hours kForEver{24};

// A process of the tests below that holds the lock of key in dir and
// hangs, running; ready once it holds the lock (it writes the file "held"
// then). It is killed by end() or, when a check failed first, on leaving
// the test.
class HangingHolder {
  public:
    HangingHolder(const std::string &dir, uint64_t key) {
        const std::string held = dir + "/held";
        std::remove(held.c_str());
        const std::string number = std::to_string(key);
        pid_ = startChild("ProgramStoreChild.DISABLED_HoldLockHanging",
                          {{"QL_TEST_LOCK_DIR", dir.c_str()},
                           {"QL_TEST_LOCK_KEY", number.c_str()},
                           {"QL_TEST_LOCK_HELD", held.c_str()}});
        while (pid_ > 0 && access(held.c_str(), F_OK) != 0) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) pid_ = -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    ~HangingHolder() { end(); }
    pid_t pid() const { return pid_; }
    bool ready() const { return pid_ > 0; }
    // Kills the holder; its exit code, as exitCode gives it.
    int end() {
        if (pid_ <= 0) return -1;
        kill(pid_, SIGKILL);
        const int code = exitCode(pid_);
        pid_ = -1;
        return code;
    }

  private:
    pid_t pid_ = -1;
};

// Takes the lock of key in dir on a thread of its own; done() says whether
// the wait has ended, join() whether it ended with the lock.
class Waiter {
  public:
    Waiter(const std::string &dir, uint64_t key)
        : thread_([this, dir, key] {
              store::Lock lock(dir, store::Digest{0, key});
              held_ = lock.held();
              done_ = true;
          }) {}
    ~Waiter() {
        if (thread_.joinable()) thread_.join();
    }
    // Whether the wait ends within half the longest wait, which is far
    // longer than giving up takes.
    bool endsSoon() {
        const auto limit = std::chrono::steady_clock::now() + store::Lock::kLongestWait / 2;
        while (!done_ && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return done_;
    }
    bool done() const { return done_; }
    bool join() {
        thread_.join();
        return held_;
    }

  private:
    std::atomic<bool> done_{false}, held_{false};
    std::thread thread_;
};

}  // namespace

// A process of the tests below: takes the lock of QL_TEST_LOCK_KEY in the
// folder QL_TEST_LOCK_DIR, writes the file QL_TEST_LOCK_HELD and then hangs
// while it holds the lock, running (a build that never ends) until it is
// killed or stopped.
TEST(ProgramStoreChild, DISABLED_HoldLockHanging) {
    const char *dir = std::getenv("QL_TEST_LOCK_DIR");
    const char *key = std::getenv("QL_TEST_LOCK_KEY");
    const char *held = std::getenv("QL_TEST_LOCK_HELD");
    ASSERT_TRUE(dir != nullptr && key != nullptr && held != nullptr);
    const store::Lock lock(dir, store::Digest{0, std::strtoull(key, nullptr, 10)});
    ASSERT_TRUE(lock.held());
    std::ofstream(held).put('1');
    for (;;) pause();
}

// A holder that runs but never lets its lock go costs the longest wait
// once: later waits of the process for that same holder end at once, and
// the caller builds without the lock. A new holder of the same lock is waited for
// again. The waits that must end soon have a bound far beyond the check,
// so that only the memory of the holder can end them.
TEST(ProgramStore, AHangingHolderIsWaitedForOnce) {
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const uint64_t key = 12;
    HangingHolder hanging(dir.path(), key);
    ASSERT_TRUE(hanging.ready()) << "the holder did not take the lock";
    {
        const ScopedLongestWait shortWait(std::chrono::milliseconds(100));
        EXPECT_FALSE(store::Lock(dir.path(), store::Digest{0, key}).held());
    }
    const ScopedLongestWait longWait(kForEver);
    Waiter again(dir.path(), key);
    const bool gaveUp = again.endsSoon();
    EXPECT_EQ(128 + SIGKILL, hanging.end());
    EXPECT_TRUE(gaveUp) << "the holder that outlasted the longest wait was waited for again";
    EXPECT_FALSE(again.join());

    // Another holder of the same lock file: waited for until it ends.
    HangingHolder next(dir.path(), key);
    ASSERT_TRUE(next.ready()) << "the second holder did not take the lock";
    Waiter waiter(dir.path(), key);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const bool endedEarly = waiter.done();
    EXPECT_EQ(128 + SIGKILL, next.end());
    EXPECT_FALSE(endedEarly) << "a new holder was taken for the one that outlasted the wait";
    EXPECT_TRUE(waiter.join());
}

// A holder that a debugger holds in a tracing stop (state 't', not the 'T'
// of SIGSTOP) could keep the lock for ever, as a stopped one could: the
// wait for it ends at once.
TEST(ProgramStore, AHolderInATracingStopDoesNotStopOthers) {
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const uint64_t key = 13;
    HangingHolder traced(dir.path(), key);
    ASSERT_TRUE(traced.ready()) << "the holder did not take the lock";
    const pid_t holder = traced.pid();
    if (ptrace(PTRACE_SEIZE, holder, nullptr, nullptr) != 0) {
        const int error = errno;
        GTEST_SKIP() << "this process may not trace its child: " << std::strerror(error);
    }
    int status = 0;
    ASSERT_EQ(0, ptrace(PTRACE_INTERRUPT, holder, nullptr, nullptr));
    ASSERT_EQ(holder, waitpid(holder, &status, 0));
    ASSERT_TRUE(WIFSTOPPED(status)) << "the holder ended with status " << status;
    std::ifstream statLine("/proc/" + std::to_string(holder) + "/stat");
    const std::string line((std::istreambuf_iterator<char>(statLine)),
                           std::istreambuf_iterator<char>());
    const size_t name = line.rfind(')');
    ASSERT_TRUE(name != std::string::npos && name + 2 < line.size());
    ASSERT_EQ('t', line[name + 2]) << line;

    const ScopedLongestWait longWait(kForEver);
    Waiter waiter(dir.path(), key);
    const bool gaveUp = waiter.endsSoon();
    EXPECT_EQ(128 + SIGKILL, traced.end());
    EXPECT_TRUE(gaveUp) << "the lock of a process in a tracing stop was waited for";
    EXPECT_FALSE(waiter.join());
    EXPECT_TRUE(store::Lock(dir.path(), store::Digest{0, key}).held());
}

// The exit code of the process below where it cannot make its namespace.
constexpr int kNoPidNamespace = 77;

// Where the process below writes its standard error, and what it wrote.
std::string standardErrorText(const std::string &file) {
    std::ifstream in(file);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A process of the test below: in a pid namespace of its own, with a /proc
// of its own, where the holder of the lock of QL_TEST_LOCK_KEY in
// QL_TEST_LOCK_DIR (a process of the test's namespace) is not seen, it
// waits for the lock twice, briefly, its standard error in the file
// QL_TEST_LOCK_SAID; exit code 0 when both waits ended without the lock.
TEST(ProgramStoreChild, DISABLED_WaitFromAnotherPidNamespace) {
    const char *dir = std::getenv("QL_TEST_LOCK_DIR");
    const char *key = std::getenv("QL_TEST_LOCK_KEY");
    const char *said = std::getenv("QL_TEST_LOCK_SAID");
    ASSERT_TRUE(dir != nullptr && key != nullptr && said != nullptr);
    if (unshare(CLONE_NEWPID | CLONE_NEWNS) != 0) std::_Exit(kNoPidNamespace);
    const pid_t inside = fork();
    if (inside == 0) {
        alarm(60);
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("proc", "/proc", "proc", 0, nullptr) != 0)
            _exit(kNoPidNamespace);
        const int out = open(said, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (out < 0 || dup2(out, 2) != 2) _exit(kNoPidNamespace);
        store::Lock::setLongestWaitForTesting(std::chrono::milliseconds(100));
        bool held = false;
        for (int i = 0; i < 2; i++)
            held =
                held || store::Lock(dir, store::Digest{0, std::strtoull(key, nullptr, 10)}).held();
        _exit(held ? 1 : 0);
    }
    std::_Exit(exitCode(inside));
}

// A holder that another pid namespace hides (a container sharing the cache
// folder) cannot be told stopped, hung or building, and each wait for it
// lasts the longest wait: the first wait says why it waits, on standard
// error, naming the lock file; later ones say nothing more.
TEST(ProgramStore, AWaitForAHolderInAnotherPidNamespaceIsSaidOnce) {
    if (geteuid() != 0) GTEST_SKIP() << "a pid namespace of its own needs root";
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const uint64_t key = 14;
    HangingHolder hanging(dir.path(), key);
    ASSERT_TRUE(hanging.ready()) << "the holder did not take the lock";
    const std::string said = dir.path() + "/said";
    const int code = runChild("ProgramStoreChild.DISABLED_WaitFromAnotherPidNamespace",
                              {{"QL_TEST_LOCK_DIR", dir.path().c_str()},
                               {"QL_TEST_LOCK_KEY", "14"},
                               {"QL_TEST_LOCK_SAID", said.c_str()}});
    EXPECT_EQ(128 + SIGKILL, hanging.end());
    const std::string text = standardErrorText(said);
    std::remove(said.c_str());
    std::remove((dir.path() + "/held").c_str());
    if (code == kNoPidNamespace) GTEST_SKIP() << "no pid namespace with a /proc of its own here";
    EXPECT_EQ(0, code) << text;
    const std::string lockFile = dir.path() + "/lock-" + std::to_string(key);
    const std::string why = "which a process this one cannot see holds";
    const size_t first = text.find(why);
    EXPECT_NE(std::string::npos, first) << text;
    EXPECT_NE(std::string::npos, text.find(lockFile)) << text;
    EXPECT_EQ(std::string::npos, text.find(why, first + 1)) << "said more than once: " << text;
}

namespace {

// Whether a thread or process holds one of the lock files of the folder
// lockDirectory names.
bool anyLockHeld() {
    for (unsigned i = 0; i < store::Lock::kLockStripes; i++) {
        const std::string name = store::lockDirectory() + "/lock-" + std::to_string(i);
        const int fd = open(name.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) continue;
        const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        close(fd);  // releases it when it was taken here
        if (held) return true;
    }
    return false;
}

}  // namespace

// A device library's call takes its turn on the build lock until a build of
// its programs has succeeded; then the mark kept in PoCL's cache folder lets
// the calls of every process run without it. The mark is the call's alone,
// under the compiler settings it was built with, is not read while PoCL
// keeps no cache, and goes with PoCL's cache.
TEST(ProgramStore, DeviceLibraryCallsTakeTurnsUntilBuilt) {
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string pocl = dir.path() + "/pocl";
    ocltest::ScopedEnv xdg("XDG_CACHE_HOME", dir.path().c_str());
    ocltest::ScopedEnv cache("POCL_CACHE_DIR", pocl.c_str());
    ocltest::ScopedEnv flags("POCL_EXTRA_BUILD_FLAGS", nullptr);
    ASSERT_EQ(pocl + "/quelor-built", deviceLibraryMarkFolder());
    const auto turnOf = [](const char *library, const char *call) {
        const DeviceLibraryTurn turn(library, call);
        return turn.tookTurn() && anyLockHeld();
    };
    {
        const DeviceLibraryTurn failed("clfft builds", "plan a");
        EXPECT_TRUE(failed.tookTurn());
        EXPECT_TRUE(anyLockHeld());
    }
    EXPECT_FALSE(anyLockHeld());
    EXPECT_TRUE(turnOf("clfft builds", "plan a")) << "a call that failed left a mark";
    DeviceLibraryTurn("clfft builds", "plan a").built();
    {
        const DeviceLibraryTurn warm("clfft builds", "plan a");
        EXPECT_FALSE(warm.tookTurn());
        EXPECT_FALSE(anyLockHeld());
    }
    const struct {
        const char *what, *library, *call, *flags;
    } others[] = {
        {"another plan", "clfft builds", "plan b", nullptr},
        {"another library", "clblast builds", "plan a", nullptr},
        {"other compiler flags", "clfft builds", "plan a", "-cl-fast-relaxed-math"},
    };
    for (const auto &other : others) {
        ocltest::ScopedEnv set("POCL_EXTRA_BUILD_FLAGS", other.flags);
        EXPECT_TRUE(turnOf(other.library, other.call)) << other.what;
    }
    {
        ocltest::ScopedEnv off("POCL_KERNEL_CACHE", "0");
        EXPECT_TRUE(turnOf("clfft builds", "plan a")) << "a mark was read with PoCL's cache off";
    }
    std::filesystem::remove_all(pocl);
    EXPECT_TRUE(turnOf("clfft builds", "plan a")) << "the mark outlived PoCL's cache";
    std::filesystem::remove_all(dir.path() + "/quelor");
}

// A process of the test below: a 4096-point transform and a 64 x 64
// product, the first clFFT plan and CLBlast call of the process, with no
// bound on the wait for a build lock.
TEST(ProgramStoreChild, DISABLED_DeviceLibraryCalls) {
    store::Lock::setLongestWaitForTesting(kForEver);
    std::vector<float> values(4096, 0.5f);
    const dim_t line[1] = {4096}, square[2] = {64, 64};
    ql_array x = 0, spectrum = 0, a = 0, product = 0;
    ASSERT_EQ(QL_SUCCESS, ql_create_array(&x, values.data(), 1, line, f32));
    ASSERT_EQ(QL_SUCCESS, ql_fft(&spectrum, x, 1.0, 4096));
    ASSERT_EQ(QL_SUCCESS, ql_create_array(&a, values.data(), 2, square, f32));
    ASSERT_EQ(QL_SUCCESS, ql_matmul(&product, a, a, QL_MAT_NONE, QL_MAT_NONE));
    ASSERT_EQ(QL_SUCCESS, ql_sync(-1));
    for (ql_array made : {x, spectrum, a, product}) ql_release_array(made);
}

// Processes whose clFFT plans and CLBlast routines were built before run
// them while other processes hold every build lock: warm processes do not
// wait on one another. The first process builds (or finds in PoCL's cache)
// and marks them, taking turns with other processes as usual; the second,
// whose lock folder is the test's own, waits for ever if it takes a turn,
// and is ended after far longer than its calls take. It shares the first
// one's PoCL cache and program store, so that it builds nothing.
TEST(ProgramStore, WarmDeviceLibraryCallsDoNotTakeTurns) {
    if (common::readEnvironment("POCL_KERNEL_CACHE") == "0")
        GTEST_SKIP() << "PoCL keeps no kernel cache here (POCL_KERNEL_CACHE=0): every call builds";
    const std::string programs = store::directory();
    if (programs.empty()) GTEST_SKIP() << "the program store is off: every process builds";
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    ASSERT_EQ(0, runChild("ProgramStoreChild.DISABLED_DeviceLibraryCalls", {}));
    const std::string pocl = store::poclCacheDirectory();
    const std::vector<std::pair<std::string, const char *>> env = {
        {"XDG_CACHE_HOME", dir.path().c_str()},
        {"POCL_CACHE_DIR", pocl.c_str()},
        {"QL_OPENCL_PROGRAM_CACHE", programs.c_str()}};
    bool ended = false;
    int code = -1;
    {
        ocltest::ScopedEnv xdg("XDG_CACHE_HOME", dir.path().c_str());
        std::vector<store::Lock> stripes;
        for (uint64_t i = 0; i < store::Lock::kLockStripes; i++) {
            stripes.emplace_back(store::lockDirectory(), store::Digest{0, i});
            ASSERT_TRUE(stripes.back().held());
        }
        const pid_t warm = startChild("ProgramStoreChild.DISABLED_DeviceLibraryCalls", env);
        ASSERT_GT(warm, 0);
        const auto limit = std::chrono::steady_clock::now() + 2 * store::Lock::kLongestWait;
        int status = 0;
        while (!ended && std::chrono::steady_clock::now() < limit) {
            ended = waitpid(warm, &status, WNOHANG) == warm;
            if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (ended) {
            code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        } else {
            kill(warm, SIGKILL);
            exitCode(warm);
        }
    }
    EXPECT_TRUE(ended) << "a warm process waited for the build locks";
    EXPECT_EQ(0, code);
    std::filesystem::remove_all(dir.path() + "/quelor");
}
