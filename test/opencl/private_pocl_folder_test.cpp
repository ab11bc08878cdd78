// The private folder the library gives PoCL when PoCL's own cannot serve:
// where it goes (where the kernels PoCL builds can run), and how long it
// lives (while a process uses it, a child that inherited it included; the
// folders of processes ended by a signal or _exit go at a later start).
// Each case runs in child processes whose library starts there, with file
// systems of their own in a private mount namespace; they are skipped
// where that is not possible.
#include "pocl_folder_child.hpp"

#include <quelor.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

extern char **environ;

namespace {

namespace fs = std::filesystem;

using qltest::childCheck;
using qltest::lastError;

constexpr const char *kPrefix = "quelor-pocl-";

// The names in folder that begin with the private folders' prefix.
std::set<std::string> privateNames(const std::string &folder) {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto &entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(kPrefix, 0) == 0) names.insert(name);
    }
    return names;
}

// Makes PoCL's folder unwritable for this child: POCL_CACHE_DIR names a
// folder on a read-only file system mounted at mountPoint.
void useReadOnlyPoclFolder(const std::string &mountPoint) {
    childCheck(qltest::mountPrivateTmpfs(mountPoint, "size=1m"), 90, std::strerror(errno));
    const std::string folder = mountPoint + "/pocl";
    childCheck(mkdir(folder.c_str(), 0700) == 0, 91, folder);
    childCheck(mount(nullptr, mountPoint.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0,
               92, std::strerror(errno));
    setenv("POCL_CACHE_DIR", folder.c_str(), 1);
    setenv("QL_OPENCL_PROGRAM_CACHE", "0", 1);
    unsetenv("XDG_RUNTIME_DIR");
}

// Ends the child with first .. first + 1 unless a fused kernel that no
// other case builds (2 * 3) computes: a build in PoCL's folder.
void requireNewBuild(int first) {
    const dim_t n = 3;
    ql_array a = nullptr, b = nullptr, c = nullptr;
    float values[3] = {};
    ql_err err = ql_constant(&a, 2, 1, &n, f32);
    if (err == QL_SUCCESS) err = ql_constant(&b, 3, 1, &n, f32);
    if (err == QL_SUCCESS) err = ql_mul(&c, a, b, false);
    if (err == QL_SUCCESS) err = ql_get_data_ptr(values, c);
    for (ql_array arr : {a, b, c})
        if (arr) ql_release_array(arr);
    childCheck(err == QL_SUCCESS, first, lastError());
    childCheck(values[0] == 6, first + 1, "2 * 3 gave " + std::to_string(values[0]));
}

// ---- Where the private folder goes ------------------------------------------

enum class Mount { none, exec, noexec };

struct PlaceCase {
    const char *label;
    bool tmpNoexec, shmNoexec;
    Mount runtime;       // XDG_RUNTIME_DIR: unset, or a tmpfs of its own
    Mount tmpdir;        // TMPDIR: unset, or a tmpfs of its own
    bool cacheOnNoexec;  // POCL_CACHE_DIR on a noexec tmpfs that can be written,
                         // else the home's cache on a read-only file system
    const char *place;   // where the private folder goes; null: the start is refused
};

// A child with /tmp and /dev/shm of its own: PoCL's folder cannot serve,
// and the library's private folder goes to the first folder of the runtime
// folder, TMPDIR, /tmp and /dev/shm where programs can run, and the library
// computes; or, where there is none, the start is refused with the runtime
// code and a text that names the folders and why (PoCL's loader would end
// the process at its first kernel).
[[noreturn]] void startWithPlaces(const PlaceCase &c) {
    childCheck(qltest::mountPrivateTmpfs("/tmp", "size=64m", c.tmpNoexec ? MS_NOEXEC : 0), 1,
               std::strerror(errno));
    childCheck(mount("tmpfs", "/dev/shm", "tmpfs", c.shmNoexec ? MS_NOEXEC : 0, "size=64m") == 0, 2,
               std::strerror(errno));
    unsetenv("TMPDIR");
    unsetenv("XDG_CACHE_HOME");
    unsetenv("XDG_RUNTIME_DIR");
    setenv("QL_OPENCL_PROGRAM_CACHE", "0", 1);
    // A folder a variable names, on a tmpfs of its own.
    const auto mountNamed = [](const char *variable, const char *folder, Mount how, int check) {
        if (how == Mount::none) return;
        childCheck(mkdir(folder, 0700) == 0, check, std::strerror(errno));
        childCheck(
            mount("tmpfs", folder, "tmpfs", how == Mount::noexec ? MS_NOEXEC : 0, "size=64m") == 0,
            check + 1, std::strerror(errno));
        setenv(variable, folder, 1);
    };
    mountNamed("XDG_RUNTIME_DIR", "/tmp/run", c.runtime, 3);
    mountNamed("TMPDIR", "/tmp/tmpdir", c.tmpdir, 12);
    std::string folder;
    if (c.cacheOnNoexec) {
        childCheck(mkdir("/tmp/cache", 0700) == 0, 5, std::strerror(errno));
        childCheck(mount("tmpfs", "/tmp/cache", "tmpfs", MS_NOEXEC, "size=64m") == 0, 6,
                   std::strerror(errno));
        folder = "/tmp/cache/pocl";
        setenv("POCL_CACHE_DIR", folder.c_str(), 1);
    } else {
        // A home in a read-only root, as a container's.
        childCheck(mkdir("/tmp/home", 0700) == 0, 7, std::strerror(errno));
        childCheck(mount("tmpfs", "/tmp/home", "tmpfs", MS_RDONLY, "size=64k") == 0, 8,
                   std::strerror(errno));
        setenv("HOME", "/tmp/home", 1);
        unsetenv("POCL_CACHE_DIR");
        folder = "/tmp/home/.cache/pocl/kcache";
    }
    if (c.place == nullptr) {
        for (int attempt = 0; attempt < 2; attempt++) {
            const ql_err started = ql_init();
            const std::string text = lastError();
            childCheck(started == QL_ERR_RUNTIME, 10, text);
            for (const std::string &named :
                 {"\"" + folder + "\"", std::string(std::strerror(EROFS)), std::string("\"/tmp\""),
                  std::string("\"/dev/shm\""), std::string("noexec"),
                  std::string("set POCL_CACHE_DIR")})
                childCheck(text.find(named) != std::string::npos, 11, named + " in " + text);
        }
        std::exit(0);
    }
    childCheck(ql_init() == QL_SUCCESS, 20, lastError());
    qltest::requireFusedSum(21);
    const char *used = std::getenv("POCL_CACHE_DIR");
    const std::string start = std::string(c.place) + "/" + kPrefix;
    childCheck(used != nullptr && std::string(used).rfind(start, 0) == 0, 23, used ? used : "");
    std::exit(0);
}

TEST(PrivatePoclFolder, GoesWhereProgramsCanRun) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string noMount = qltest::whyNoPrivateMount();
    if (!noMount.empty()) GTEST_SKIP() << noMount;
    const PlaceCase cases[] = {
        {"a read-only container with a noexec /tmp and /dev/shm", true, true, Mount::none,
         Mount::none, false, nullptr},
        {"a runtime folder where programs can run", true, true, Mount::exec, Mount::none, false,
         "/tmp/run"},
        {"a noexec runtime folder and /tmp", true, false, Mount::noexec, Mount::none, false,
         "/dev/shm"},
        {"a noexec TMPDIR", false, false, Mount::none, Mount::noexec, false, "/tmp"},
        {"PoCL's folder on a noexec file system", false, false, Mount::none, Mount::none, true,
         "/tmp"},
    };
    for (const PlaceCase &c : cases)
        EXPECT_EXIT(startWithPlaces(c), ::testing::ExitedWithCode(0), "") << c.label;
}

// ---- The folders of ended processes -------------------------------------------

enum class Ending { killed, underscoreExit };

// A child whose PoCL folder cannot be written, with TMPDIR tmp: it builds
// in its private folder there, and ends without running exit code.
[[noreturn]] void computeAndEnd(const std::string &mountPoint, const std::string &tmp,
                                Ending ending) {
    useReadOnlyPoclFolder(mountPoint);
    setenv("TMPDIR", tmp.c_str(), 1);
    childCheck(ql_init() == QL_SUCCESS, 1, lastError());
    qltest::requireFusedSum(2);
    if (ending == Ending::killed) kill(getpid(), SIGKILL);
    _exit(0);
}

// A folder in tmp named as a private folder (the prefix, then tag) and made
// as the library makes one, a folder of the user's own with its lock file,
// with a file in it.
std::string makeFolderLike(const std::string &tmp, const std::string &tag) {
    const std::string folder = tmp + "/" + kPrefix + tag;
    childCheck(mkdir(folder.c_str(), 0700) == 0, 60, folder);
    std::ofstream(folder + "/users.lock");
    std::ofstream(folder + "/kept") << "kept";
    return folder;
}

// A child with the same TMPDIR beside the folders the ended ones left, and
// beside what is not to be removed: the folder of a live process (this one
// holds its lock, as that process would), another user's, a link to a
// folder, and a file of such names. The start removes the ended ones'
// folders and nothing else.
[[noreturn]] void startBesideLeftFolders(const std::string &mountPoint, const std::string &tmp,
                                         const std::set<std::string> &left) {
    const std::string live = makeFolderLike(tmp, "live01");
    const int lock = open((live + "/users.lock").c_str(), O_RDONLY | O_CLOEXEC);
    childCheck(lock >= 0 && flock(lock, LOCK_SH | LOCK_NB) == 0, 61, std::strerror(errno));
    const std::string other = makeFolderLike(tmp, "other1");
    const bool root = geteuid() == 0;
    if (root)
        childCheck(chown(other.c_str(), qltest::kTestUser, qltest::kTestUser) == 0, 62, other);
    const std::string target = tmp + "/target";
    childCheck(mkdir(target.c_str(), 0700) == 0, 63, target);
    std::ofstream(target + "/users.lock");
    fs::create_directory_symlink(target, tmp + "/" + kPrefix + "link01");
    std::ofstream(tmp + "/" + kPrefix + "file01") << "kept";

    useReadOnlyPoclFolder(mountPoint);
    setenv("TMPDIR", tmp.c_str(), 1);
    childCheck(ql_init() == QL_SUCCESS, 1, lastError());
    qltest::requireFusedSum(2);
    const std::string own = fs::path(std::getenv("POCL_CACHE_DIR")).filename().string();
    std::set<std::string> kept{own, std::string(kPrefix) + "link01",
                               std::string(kPrefix) + "file01", std::string(kPrefix) + "live01"};
    if (root) kept.insert(std::string(kPrefix) + "other1");
    std::string seen;
    for (const std::string &name : privateNames(tmp)) seen += name + " ";
    childCheck(privateNames(tmp) == kept, 4, seen);
    for (const std::string &name : left) childCheck(!fs::exists(tmp + "/" + name), 5, name);
    for (const std::string &folder : {live, other})
        childCheck(fs::exists(folder + "/kept"), 6, folder);
    childCheck(fs::exists(target + "/users.lock"), 7, "the link's folder");
    std::exit(0);
}

TEST(PrivatePoclFolder, ALaterStartRemovesTheFoldersOfEndedProcesses) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string noMount = qltest::whyNoPrivateMount();
    if (!noMount.empty()) GTEST_SKIP() << noMount;
    const qltest::SharedFolder shared("ql_ended");
    ASSERT_FALSE(shared.path().empty());
    const std::string mountPoint = shared.casePath(0), tmp = shared.casePath(1);
    // A kill (Ctrl-C, the OOM killer and SIGKILL alike) and _exit.
    EXPECT_EXIT(computeAndEnd(mountPoint, tmp, Ending::killed), ::testing::KilledBySignal(SIGKILL),
                "");
    EXPECT_EXIT(computeAndEnd(mountPoint, tmp, Ending::underscoreExit),
                ::testing::ExitedWithCode(0), "");
    // Each start removes what the ended ones before it left; the last
    // ended one's folder is there.
    const std::set<std::string> left = privateNames(tmp);
    EXPECT_EQ(1u, left.size());
    EXPECT_EXIT(startBesideLeftFolders(mountPoint, tmp, left), ::testing::ExitedWithCode(0), "");
}

// ---- A child that inherits the folder -------------------------------------------

// How the maker of a private folder and the child that inherits it end, and
// how the maker starts the child: itself, or through a shell that outlives
// it (a command of system() left in the background, one of popen() not
// closed, a script), whose shell holds what it inherited until the heir
// has ended; or by a fork without exec, the child running no program of
// its own.
enum class Order {
    makerFirst,
    makerFirstHeirWithoutDescriptors,
    heirFirst,
    throughSystem,
    throughPopen,
    throughScript,
    forkedWithoutExec,
};

// The variables that carry a case to the processes of the test below.
constexpr const char *kOrderVariable = "QL_TEST_HEIR_ORDER";
constexpr const char *kTmpVariable = "QL_TEST_HEIR_TMP";
constexpr const char *kMountVariable = "QL_TEST_HEIR_MOUNT";
constexpr int kReadyFd = 100, kMakerAliveFd = 101;

// Starts this test program's test `name` (a disabled one) in a new process,
// with this process's variables (those of test shards and reports left
// out) and extra, and with the descriptors of moves (from, to) at the
// numbers given; its process id, or -1.
pid_t startTest(const std::string &name, const std::vector<std::string> &extra,
                const std::vector<std::pair<int, int>> &moves) {
    std::vector<std::string> texts;
    for (char **var = environ; *var != nullptr; ++var) {
        const std::string text = *var;
        bool dropped = false;
        for (const char *name : {"GTEST_TOTAL_SHARDS=", "GTEST_SHARD_INDEX=", "GTEST_OUTPUT="})
            dropped = dropped || text.rfind(name, 0) == 0;
        if (!dropped) texts.push_back(text);
    }
    texts.insert(texts.end(), extra.begin(), extra.end());
    std::vector<char *> envp;
    for (std::string &text : texts) envp.push_back(&text[0]);
    envp.push_back(nullptr);
    const std::string filter = "--gtest_filter=" + name;
    char *argv[] = {const_cast<char *>("/proc/self/exe"), const_cast<char *>(filter.c_str()),
                    const_cast<char *>("--gtest_also_run_disabled_tests"),
                    const_cast<char *>("--gtest_brief=1"), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (const auto &[from, to] : moves) posix_spawn_file_actions_adddup2(&actions, from, to);
    pid_t child = -1;
    const int spawned = posix_spawn(&child, "/proc/self/exe", &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? child : -1;
}

// The supervisor of a case: it takes the processes that lose their parent
// (the child of the maker once the maker ends: the heir, or the shell that
// started it), starts the maker, which starts the heir, and waits for
// every process; they succeed, and the folder is gone once all have ended.
[[noreturn]] void superviseHeirCase(Order order, const std::string &mountPoint,
                                    const std::string &tmp) {
    childCheck(prctl(PR_SET_CHILD_SUBREAPER, 1) == 0, 1, std::strerror(errno));
    const pid_t maker = startTest(
        "PrivatePoclFolderChild.DISABLED_Maker",
        {std::string(kOrderVariable) + "=" + std::to_string(int(order)),
         std::string(kTmpVariable) + "=" + tmp, std::string(kMountVariable) + "=" + mountPoint},
        {});
    childCheck(maker > 0, 2, std::strerror(errno));
    int ended = 0, status = 0;
    for (pid_t pid; (pid = wait(&status)) > 0; ended++)
        childCheck(WIFEXITED(status) && WEXITSTATUS(status) == 0, 3,
                   std::string(pid == maker ? "the maker" : "the heir") + " failed, status " +
                       std::to_string(status));
    // The maker waits for the heir itself when the heir ends first.
    const int processes = order == Order::heirFirst ? 1 : 2;
    childCheck(ended == processes, 4, std::to_string(ended) + " processes ended");
    std::string seen;
    for (const std::string &name : privateNames(tmp)) seen += name + " ";
    childCheck(seen.empty(), 5, "left: " + seen);
    std::exit(0);
}

TEST(PrivatePoclFolder, AChildThatInheritsItKeepsItAndTheLastToEndRemovesIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string noMount = qltest::whyNoPrivateMount();
    if (!noMount.empty()) GTEST_SKIP() << noMount;
    const qltest::SharedFolder shared("ql_heir");
    ASSERT_FALSE(shared.path().empty());
    const struct {
        const char *label;
        Order order;
    } cases[] = {
        {"the maker ends first", Order::makerFirst},
        {"the maker ends first, and the heir closed the descriptors it inherited",
         Order::makerFirstHeirWithoutDescriptors},
        {"the heir ends first", Order::heirFirst},
        {"the heir is started by system() in the background", Order::throughSystem},
        {"the heir is started by popen(), not closed", Order::throughPopen},
        {"the heir is started by a script", Order::throughScript},
        {"the heir is forked without exec", Order::forkedWithoutExec},
    };
    for (size_t i = 0; i < std::size(cases); i++) {
        const std::string base = shared.casePath(i);
        const std::string mountPoint = base + "/pocl", tmp = base + "/tmp";
        mkdir(mountPoint.c_str(), 0700);
        mkdir(tmp.c_str(), 0700);
        EXPECT_EXIT(superviseHeirCase(cases[i].order, mountPoint, tmp),
                    ::testing::ExitedWithCode(0), "")
            << cases[i].label;
    }
}

// Starts the heir through a shell as how says, with the descriptors of
// moves (from, to) at the numbers given: the shell stays until the heir has
// ended, and the maker does not wait for it. False when it cannot start.
bool startThroughShell(Order how, const std::string &tmp,
                       const std::vector<std::pair<int, int>> &moves) {
    // The shell inherits the descriptors as they are in this process.
    for (const auto &[from, to] : moves)
        if (dup2(from, to) != to) return false;
    const std::string heir = "'" + fs::read_symlink("/proc/self/exe").string() +
                             "' --gtest_filter=PrivatePoclFolderChild.DISABLED_Heir "
                             "--gtest_also_run_disabled_tests --gtest_brief=1";
    bool started = false;
    if (how == Order::throughSystem) {
        started = std::system(("(" + heir + "; exit $?) &").c_str()) == 0;
    } else if (how == Order::throughPopen) {
        started = popen((heir + "; exit $?").c_str(), "w") != nullptr;
    } else {
        const std::string script = tmp + "/../heir.sh";
        std::ofstream(script) << "#!/bin/sh\n" << heir << "\nexit $?\n";
        char *argv[] = {const_cast<char *>("sh"), const_cast<char *>(script.c_str()), nullptr};
        pid_t shell = -1;
        started = posix_spawn(&shell, "/bin/sh", nullptr, nullptr, argv, environ) == 0;
    }
    for (const auto &[from, to] : moves) close(to);
    return started;
}

// The heir forked without exec from the maker, after the maker's builds:
// it runs no kernel (PoCL's threads stay with the maker), holds the folder
// through the maker's lock and exit code, tells the maker, and once the
// maker has ended finds the folder there and ends, last, through exit.
[[noreturn]] void forkedHeir(const std::string &folder, int ready, const int alive[2]) {
    close(alive[1]);
    childCheck(write(ready, "r", 1) == 1, 40, std::strerror(errno));
    close(ready);
    char byte = 0;
    childCheck(read(alive[0], &byte, 1) == 0, 41, "the maker has not ended");
    childCheck(fs::is_directory(folder), 42, "the maker removed the folder at its end");
    std::exit(0);
}

// The maker: its PoCL folder cannot be written, so its library makes a
// private folder under TMPDIR and builds there; it starts the heir, which
// inherits the folder through POCL_CACHE_DIR, and waits until the heir has
// built there too. Then it ends (the maker first), or waits for the heir to
// end and builds there again.
TEST(PrivatePoclFolderChild, DISABLED_Maker) {
    const char *order = std::getenv(kOrderVariable);
    const char *tmp = std::getenv(kTmpVariable);
    const char *mountPoint = std::getenv(kMountVariable);
    ASSERT_TRUE(order && tmp && mountPoint);
    useReadOnlyPoclFolder(mountPoint);
    setenv("TMPDIR", tmp, 1);
    ASSERT_EQ(QL_SUCCESS, ql_init()) << lastError();
    float sum = 0;
    ASSERT_EQ(QL_SUCCESS, qltest::fusedSum(&sum)) << lastError();
    const std::string folder = std::getenv("POCL_CACHE_DIR");
    ASSERT_EQ(0u, folder.rfind(std::string(tmp) + "/" + kPrefix, 0)) << folder;
    int ready[2], alive[2];
    ASSERT_EQ(0, pipe2(ready, O_CLOEXEC));
    ASSERT_EQ(0, pipe2(alive, O_CLOEXEC));
    const Order how = Order(std::atoi(order));
    const std::vector<std::pair<int, int>> moves = {{ready[1], kReadyFd},
                                                    {alive[0], kMakerAliveFd}};
    pid_t heir = -1;
    if (how == Order::forkedWithoutExec) {
        heir = fork();
        if (heir == 0) forkedHeir(folder, ready[1], alive);
    } else if (how == Order::throughSystem || how == Order::throughPopen ||
               how == Order::throughScript) {
        heir = startThroughShell(how, tmp, moves) ? 0 : -1;
    } else {
        heir = startTest("PrivatePoclFolderChild.DISABLED_Heir", {}, moves);
    }
    ASSERT_GE(heir, 0) << std::strerror(errno);
    close(ready[1]);
    close(alive[0]);
    char byte = 0;
    ASSERT_EQ(1, read(ready[0], &byte, 1)) << "the heir did not build";
    if (how != Order::heirFirst) return;  // the heir is left to the supervisor
    int status = 0;
    ASSERT_EQ(heir, waitpid(heir, &status, 0));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ASSERT_TRUE(fs::is_directory(folder)) << "the heir removed the folder at its end";
    requireNewBuild(10);
}

// The heir: its library starts with the maker's folder in POCL_CACHE_DIR,
// builds there, and tells the maker. When the maker ends first, the folder
// stays while the heir runs: it builds there again once the maker has
// ended.
TEST(PrivatePoclFolderChild, DISABLED_Heir) {
    const char *order = std::getenv(kOrderVariable);
    const char *tmp = std::getenv(kTmpVariable);
    ASSERT_TRUE(order && tmp);
    const std::string folder = std::getenv("POCL_CACHE_DIR");
    ASSERT_EQ(0u, folder.rfind(std::string(tmp) + "/" + kPrefix, 0)) << folder;
    if (Order(std::atoi(order)) == Order::makerFirstHeirWithoutDescriptors) {
        // As a child started with only its standard descriptors and pipes.
        for (const auto &entry : fs::directory_iterator("/proc/self/fd")) {
            const int fd = std::atoi(entry.path().filename().c_str());
            std::error_code ec;
            if (fd > 2 && fs::read_symlink(entry.path(), ec).filename() == "users.lock") close(fd);
        }
    }
    ASSERT_EQ(QL_SUCCESS, ql_init()) << lastError();
    float sum = 0;
    ASSERT_EQ(QL_SUCCESS, qltest::fusedSum(&sum)) << lastError();
    EXPECT_EQ(folder, std::getenv("POCL_CACHE_DIR"));
    ASSERT_EQ(1, write(kReadyFd, "r", 1));
    close(kReadyFd);
    if (Order(std::atoi(order)) == Order::heirFirst) return;
    char byte = 0;
    ASSERT_EQ(0, read(kMakerAliveFd, &byte, 1));  // the maker has ended
    ASSERT_TRUE(fs::is_directory(folder)) << "the maker removed the folder at its end";
    requireNewBuild(10);
}

}  // namespace
