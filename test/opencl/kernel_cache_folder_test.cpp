// PoCL's kernel cache folder in the places users' machines put it: one that
// other users can change, one its owner's own group can write, one that
// cannot be written, one on a full disk or a disk without free files. Each
// case runs in a child process whose library starts there; the cases that
// need a file system or accounts of their own make them in a private mount
// namespace, and are skipped where that is not possible.
#include "pocl_folder_child.hpp"

#include <core/err_common.hpp>
#include <kernel/launch.hpp>
#include <platform.hpp>
#include <quelor.h>

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using qltest::fusedSum;
using qltest::mountPrivateTmpfs;
using qltest::productAndTransform;
using qltest::whyNoPrivateMount;

// ---- A folder other users can change --------------------------------------

struct UntrustedCase {
    const char *label;
    mode_t mode;
    uid_t owner;    // 0: this process's user
    bool homeless;  // HOME and XDG_CACHE_HOME unset: PoCL's folder for the machine
    const char *reason;
};

// A child whose PoCL would keep its kernels in a folder of the case: the
// start is refused with the runtime code, every time, naming the folder and
// the reason; no program is built.
[[noreturn]] void startWithUntrustedFolder(const UntrustedCase &c, const std::string &base) {
    std::string folder = base + "/pocl";
    if (c.homeless) {
        // /tmp of this namespace alone, so that the machine's is not touched.
        qltest::childCheck(mountPrivateTmpfs("/tmp", "size=1m"), 1, std::strerror(errno));
        unsetenv("HOME");
        unsetenv("XDG_CACHE_HOME");
        unsetenv("POCL_CACHE_DIR");
        folder = "/tmp/pocl";
    } else {
        setenv("POCL_CACHE_DIR", folder.c_str(), 1);
    }
    qltest::childCheck(mkdir(folder.c_str(), 0700) == 0, 2, folder);
    qltest::childCheck(chmod(folder.c_str(), c.mode) == 0, 3, folder);
    if (c.owner != 0) qltest::childCheck(chown(folder.c_str(), c.owner, c.owner) == 0, 4, folder);
    for (int attempt = 0; attempt < 2; attempt++) {
        const ql_err started = ql_init();
        const std::string text = qltest::lastError();
        qltest::childCheck(started == QL_ERR_RUNTIME, 10, text);
        qltest::childCheck(text.find("kernel cache folder \"" + folder + "\"") != std::string::npos,
                           11, text);
        qltest::childCheck(text.find(c.reason) != std::string::npos, 12, text);
        qltest::childCheck(text.find("set POCL_CACHE_DIR") != std::string::npos, 13, text);
    }
    qltest::childCheck(fs::is_empty(folder), 20, "PoCL wrote in the folder");
    std::exit(0);
}

TEST(KernelCacheFolder, AFolderOtherUsersCanChangeIsRefused) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const bool root = geteuid() == 0;
    const std::string noMount = whyNoPrivateMount();
    const UntrustedCase cases[] = {
        {"others can write", 0777, 0, false, "users other than its owner can write it"},
        {"another user's", 0755, 54321, false, "it belongs to another user"},
        {"another user's, for everyone, without HOME", 0777, 54321, true,
         "it belongs to another user"},
    };
    const qltest::SharedFolder shared("ql_untrusted");
    ASSERT_FALSE(shared.path().empty());
    for (size_t i = 0; i < std::size(cases); i++) {
        const UntrustedCase &c = cases[i];
        if (c.owner != 0 && !root) {
            std::printf("skipped \"%s\": giving a folder to another user needs root\n", c.label);
            continue;
        }
        if (c.homeless && !noMount.empty()) {
            std::printf("skipped \"%s\": %s\n", c.label, noMount.c_str());
            continue;
        }
        EXPECT_EXIT(startWithUntrustedFolder(c, shared.casePath(i)), ::testing::ExitedWithCode(0),
                    "")
            << c.label;
    }
}

// ---- A folder its group can write ------------------------------------------

struct GroupCase {
    const char *label;
    mode_t mode;
    gid_t group;
    const char *reason;  // null: the folder serves
};

// The accounts of the group cases, beside the system's: the test user with
// a group of its own (as useradd makes), another user with its own, a
// group of both, one that lists the test user alone, and one of no member.
constexpr gid_t kOwnGroup = qltest::kTestUser, kOthersGroup = 54323, kSharedGroup = 54330,
                kListsOwnerGroup = 54331, kMemberlessGroup = 54332;

// A child, as the test user in a private mount namespace whose accounts
// hold those of the cases, whose PoCL folder (POCL_CACHE_DIR) is its own
// with the case's mode and group: the library starts and computes there,
// or refuses the start with the runtime code and the reason.
[[noreturn]] void startWithGroupFolder(const GroupCase &c, const std::string &base) {
    const std::string users =
        "qluser:x:54321:54321::/nonexistent:/usr/sbin/nologin\n"
        "qlother:x:54322:54323::/nonexistent:/usr/sbin/nologin\n";
    const std::string groups =
        "qluser:x:54321:\nqlother:x:54323:\nqlteam:x:54330:qluser,qlother\n"
        "qlsolo:x:54331:qluser\nqlnobody:x:54332:\n";
    const std::string accounts = base + "/accounts";
    qltest::childCheck(
        mkdir(accounts.c_str(), 0700) == 0 && qltest::addAccounts(accounts, users, groups), 1,
        std::strerror(errno));
    const std::string folder = base + "/pocl";
    qltest::childCheck(mkdir(folder.c_str(), 0700) == 0, 2, folder);
    // The user passes through the test's folder to its own.
    qltest::childCheck(chmod(fs::path(base).parent_path().c_str(), 0711) == 0 &&
                           chown(base.c_str(), qltest::kTestUser, kOwnGroup) == 0 &&
                           chown(folder.c_str(), qltest::kTestUser, c.group) == 0 &&
                           chmod(folder.c_str(), c.mode) == 0,
                       3, std::strerror(errno));
    setenv("POCL_CACHE_DIR", folder.c_str(), 1);
    setenv("QL_OPENCL_PROGRAM_CACHE", "0", 1);
    qltest::childCheck(qltest::becomeUser(qltest::kTestUser, kOwnGroup), 4, std::strerror(errno));
    const ql_err started = ql_init();
    const std::string text = qltest::lastError();
    if (c.reason == nullptr) {
        qltest::childCheck(started == QL_SUCCESS, 10, text);
        qltest::requireFusedSum(11);
        qltest::childCheck(!fs::is_empty(folder), 13, "PoCL did not compile in the folder");
        std::exit(0);
    }
    qltest::childCheck(started == QL_ERR_RUNTIME, 20, text);
    qltest::childCheck(text.find("kernel cache folder \"" + folder + "\"") != std::string::npos, 21,
                       text);
    qltest::childCheck(text.find(c.reason) != std::string::npos, 22, text);
    qltest::childCheck(fs::is_empty(folder), 23, "PoCL wrote in the folder");
    std::exit(0);
}

TEST(KernelCacheFolder, AGroupMayWriteItWhenItsOneMemberIsTheOwner) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string noMount = whyNoPrivateMount();
    if (!noMount.empty()) GTEST_SKIP() << noMount;
    const char *const others = "users other than its owner can write it";
    const GroupCase cases[] = {
        // mkdir under umask 002 where each user has a group of their own.
        {"its owner's own group", 0775, kOwnGroup, nullptr},
        {"a group that lists its owner alone", 0770, kListsOwnerGroup, nullptr},
        {"a group of its owner and another user", 0770, kSharedGroup,
         "its group \"qlteam\" has members other than its owner"},
        {"another user's own group", 0770, kOthersGroup,
         "its group \"qlother\" has members other than its owner"},
        {"a group of no member", 0770, kMemberlessGroup, "its group \"qlnobody\" has no member"},
        {"its owner's own group, and others", 0777, kOwnGroup, others},
    };
    const qltest::SharedFolder shared("ql_group");
    ASSERT_FALSE(shared.path().empty());
    for (size_t i = 0; i < std::size(cases); i++)
        EXPECT_EXIT(startWithGroupFolder(cases[i], shared.casePath(i)),
                    ::testing::ExitedWithCode(0), "")
            << cases[i].label;
}

// ---- A folder that cannot be written --------------------------------------

// A child whose PoCL folder is on a read-only file system mounted at base,
// empty or holding an entry (a cache filled beforehand): the library starts
// and computes, the transform and the product included (their device
// libraries build from source in every process), with PoCL's builds in a
// private folder under TMPDIR (tmp), not in the read-only one.
[[noreturn]] void computeWithReadOnlyFolder(const std::string &base, const std::string &tmp,
                                            bool withEntry) {
    qltest::childCheck(mountPrivateTmpfs(base, "size=1m"), 1, std::strerror(errno));
    const std::string folder = base + "/pocl";
    qltest::childCheck(mkdir(folder.c_str(), 0700) == 0, 2, folder);
    if (withEntry) std::ofstream(folder + "/entry") << "kept";
    qltest::childCheck(mount(nullptr, base.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0,
                       3, std::strerror(errno));
    setenv("POCL_CACHE_DIR", folder.c_str(), 1);
    setenv("QL_OPENCL_PROGRAM_CACHE", "0", 1);
    setenv("TMPDIR", tmp.c_str(), 1);
    unsetenv("XDG_RUNTIME_DIR");
    qltest::childCheck(ql_init() == QL_SUCCESS, 4, qltest::lastError());
    float sum = 0;
    qltest::childCheck(fusedSum(&sum) == QL_SUCCESS, 7, qltest::lastError());
    qltest::childCheck(sum == 5, 8, "2 + 3");
    if (withEntry) productAndTransform(QL_SUCCESS);
    const char *used = std::getenv("POCL_CACHE_DIR");
    qltest::childCheck(used != nullptr && std::string(used).rfind(tmp + "/", 0) == 0, 5,
                       used ? used : "");
    qltest::childCheck(fs::is_directory(used), 6, used);
    std::exit(0);
}

TEST(KernelCacheFolder, AReadOnlyFolderLeavesTheBuildsToAPrivateOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string noMount = whyNoPrivateMount();
    if (!noMount.empty()) GTEST_SKIP() << noMount;
    const qltest::SharedFolder shared("ql_read_only");
    ASSERT_FALSE(shared.path().empty());
    for (const bool withEntry : {false, true}) {
        const std::string base = shared.casePath(withEntry ? 1 : 0), tmp = base + "/tmp";
        mkdir((base + "/pocl").c_str(), 0700);
        mkdir(tmp.c_str(), 0700);
        EXPECT_EXIT(computeWithReadOnlyFolder(base + "/pocl", tmp, withEntry),
                    ::testing::ExitedWithCode(0), "")
            << (withEntry ? "with an entry" : "empty");
        // The private folder goes with the process.
        EXPECT_TRUE(fs::is_empty(tmp)) << (withEntry ? "with an entry" : "empty");
    }
}

// A child, as a user other than root (who may write any folder), whose own
// PoCL folder has no write permission (mode 0555): the library starts and
// computes, with PoCL's builds in a private folder under TMPDIR (tmp), and
// the folder stays as it was.
[[noreturn]] void computeWithoutWritePermission(const std::string &base) {
    const std::string folder = base + "/pocl", tmp = base + "/tmp";
    qltest::childCheck(mkdir(folder.c_str(), 0555) == 0 && mkdir(tmp.c_str(), 0700) == 0, 1,
                       std::strerror(errno));
    qltest::childCheck(chmod(fs::path(base).parent_path().c_str(), 0711) == 0, 2,
                       std::strerror(errno));
    for (const std::string &made : {base, folder, tmp})
        qltest::childCheck(chown(made.c_str(), qltest::kTestUser, qltest::kTestUser) == 0, 2, made);
    setenv("POCL_CACHE_DIR", folder.c_str(), 1);
    setenv("QL_OPENCL_PROGRAM_CACHE", "0", 1);
    setenv("TMPDIR", tmp.c_str(), 1);
    unsetenv("XDG_RUNTIME_DIR");
    qltest::childCheck(qltest::becomeUser(qltest::kTestUser, qltest::kTestUser), 3,
                       std::strerror(errno));
    qltest::childCheck(ql_init() == QL_SUCCESS, 4, qltest::lastError());
    qltest::requireFusedSum(5);
    const char *used = std::getenv("POCL_CACHE_DIR");
    qltest::childCheck(used != nullptr && std::string(used).rfind(tmp + "/", 0) == 0, 7,
                       used ? used : "");
    qltest::childCheck(fs::is_empty(folder), 8, "PoCL wrote in the folder");
    std::exit(0);
}

TEST(KernelCacheFolder, AnOwnFolderWithoutWritePermissionLeavesTheBuildsToAPrivateOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    if (geteuid() != 0) GTEST_SKIP() << "running a child as another user needs root";
    const qltest::SharedFolder shared("ql_no_write");
    ASSERT_FALSE(shared.path().empty());
    EXPECT_EXIT(computeWithoutWritePermission(shared.casePath(0)), ::testing::ExitedWithCode(0),
                "");
    // The private folder goes with the process.
    EXPECT_TRUE(fs::is_empty(shared.casePath(0) + "/tmp"));
}

// ---- A folder on a full disk -----------------------------------------------

// Fills the file system of folder with a file at path, and then gives back
// room bytes of it: a little room is what makes the compiler fail part-way.
void fill(const std::string &path, long room) {
    std::FILE *file = std::fopen(path.c_str(), "wb");
    qltest::childCheck(file != nullptr, 60, path);
    static const std::vector<char> block(1 << 16, 'x');
    while (std::fwrite(block.data(), 1, block.size(), file) == block.size()) {
    }
    const int error = errno;
    std::fclose(file);
    qltest::childCheck(error == ENOSPC, 61, std::strerror(error));
    qltest::childCheck(truncate(path.c_str(), long(fs::file_size(path)) - room) == 0, 62,
                       std::strerror(errno));
}

// A child whose PoCL folder is on a small file system mounted at base, which
// it fills after a sort, all but 1 MiB: every call that would build a program (a fused
// kernel, the product and the transform, whose device libraries build on
// first use) is refused with the runtime code and a text naming the folder
// and the reason, and the process lives on; once there is room again the
// same calls compute, and the process ends well (its exit once waited for
// ever on a lock of the build the compiler ended the process in).
[[noreturn]] void computeOnFullDisk(const std::string &base) {
    // A child that hangs (as one did at exit) ends, far beyond its seconds
    // of work, and the test fails instead of waiting with it.
    alarm(600);
    qltest::childCheck(mountPrivateTmpfs(base, "size=20m"), 1, std::strerror(errno));
    const std::string folder = base + "/pocl";
    setenv("POCL_CACHE_DIR", folder.c_str(), 1);
    setenv("QL_OPENCL_PROGRAM_CACHE", "0", 1);
    const dim_t n = 5;
    const float keys[5] = {4, 1, 3, 0, 2};
    ql_array unsorted = nullptr, sorted = nullptr;
    qltest::childCheck(ql_create_array(&unsorted, keys, 1, &n, f32) == QL_SUCCESS, 2,
                       qltest::lastError());
    qltest::childCheck(ql_sort(&sorted, unsorted, 0, true) == QL_SUCCESS, 3, qltest::lastError());
    // Read back before the disk fills: PoCL compiles a kernel's code for
    // its work-group size when the kernel first runs.
    float values[5] = {};
    qltest::childCheck(ql_get_data_ptr(values, sorted) == QL_SUCCESS, 4, qltest::lastError());
    qltest::childCheck(values[0] == 0 && values[4] == 4, 5, "sort");
    fill(base + "/filler", 1 << 20);
    for (int attempt = 0; attempt < 2; attempt++) {
        float sum = 0;
        qltest::childCheck(fusedSum(&sum) == QL_ERR_RUNTIME, 10, "a full disk let a build through");
        const std::string text = qltest::lastError();
        qltest::childCheck(text.find("kernel cache folder \"" + folder + "\"") != std::string::npos,
                           11, text);
        qltest::childCheck(text.find(std::strerror(ENOSPC)) != std::string::npos, 12, text);
        qltest::childCheck(text.find("set POCL_CACHE_DIR") != std::string::npos, 13, text);
        productAndTransform(QL_ERR_RUNTIME);
    }
    qltest::childCheck(std::remove((base + "/filler").c_str()) == 0, 20, std::strerror(errno));
    float sum = 0;
    qltest::childCheck(fusedSum(&sum) == QL_SUCCESS, 21, qltest::lastError());
    qltest::childCheck(sum == 5, 22, "2 + 3");
    productAndTransform(QL_SUCCESS);
    for (ql_array arr : {unsorted, sorted}) ql_release_array(arr);
    std::exit(0);
}

TEST(KernelCacheFolder, AFullDiskRefusesBuildsUntilThereIsRoom) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string noMount = whyNoPrivateMount();
    if (!noMount.empty()) GTEST_SKIP() << noMount;
    const qltest::SharedFolder shared("ql_full_disk");
    ASSERT_FALSE(shared.path().empty());
    EXPECT_EXIT(computeOnFullDisk(shared.casePath(0)), ::testing::ExitedWithCode(0), "");
}

// A child whose PoCL folder is on a small file system mounted at base with
// room to spare but files for few more (3 free): every call that would
// build a program is refused with the runtime code and a text that says
// no more files can be made, and the process lives on (PoCL's compiler
// would end it when it cannot make a file); once files are free again the
// same call computes.
[[noreturn]] void computeWithoutFreeFiles(const std::string &base) {
    alarm(600);
    qltest::childCheck(mountPrivateTmpfs(base, "size=64m,nr_inodes=400"), 1, std::strerror(errno));
    const std::string folder = base + "/pocl";
    setenv("POCL_CACHE_DIR", folder.c_str(), 1);
    setenv("QL_OPENCL_PROGRAM_CACHE", "0", 1);
    qltest::childCheck(ql_init() == QL_SUCCESS, 2, qltest::lastError());
    const std::string fillers = base + "/fillers";
    qltest::childCheck(mkdir(fillers.c_str(), 0700) == 0, 3, std::strerror(errno));
    std::vector<std::string> made;
    for (;;) {
        const std::string name = fillers + "/" + std::to_string(made.size());
        std::FILE *file = std::fopen(name.c_str(), "w");
        if (file == nullptr) break;
        std::fclose(file);
        made.push_back(name);
    }
    qltest::childCheck(errno == ENOSPC, 4, std::strerror(errno));
    for (int freed = 0; freed < 3; freed++) {
        std::remove(made.back().c_str());
        made.pop_back();
    }
    for (int attempt = 0; attempt < 2; attempt++) {
        float sum = 0;
        qltest::childCheck(fusedSum(&sum) == QL_ERR_RUNTIME, 10, "a full disk let a build through");
        const std::string text = qltest::lastError();
        qltest::childCheck(text.find("kernel cache folder \"" + folder + "\"") != std::string::npos,
                           11, text);
        qltest::childCheck(text.find("no more files can be made") != std::string::npos, 12, text);
    }
    for (const std::string &name : made) std::remove(name.c_str());
    qltest::requireFusedSum(20);
    std::exit(0);
}

TEST(KernelCacheFolder, ADiskWithoutFreeFilesRefusesBuildsUntilThereAreSome) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string noMount = whyNoPrivateMount();
    if (!noMount.empty()) GTEST_SKIP() << noMount;
    const qltest::SharedFolder shared("ql_no_files");
    ASSERT_FALSE(shared.path().empty());
    EXPECT_EXIT(computeWithoutFreeFiles(shared.casePath(0)), ::testing::ExitedWithCode(0), "");
}

// ---- A disk that fills after the first calls --------------------------------

// Sums over the columns of a rows x columns array of ones through the
// library's reduction (built on first use); the call's code, and whether
// every sum is rows.
ql_err columnSums(dim_t rows, dim_t columns, bool *right) {
    const dim_t dims[] = {rows, columns};
    ql_array ones = nullptr, sums = nullptr;
    ql_err err = ql_constant(&ones, 1, 2, dims, f32);
    if (err == QL_SUCCESS) err = ql_sum(&sums, ones, 0);
    std::vector<float> values(size_t(columns), 0.0f);
    if (err == QL_SUCCESS) err = ql_get_data_ptr(values.data(), sums);
    *right = true;
    for (float v : values) *right = *right && v == float(rows);
    for (ql_array arr : {ones, sums})
        if (arr) ql_release_array(arr);
    return err;
}

// 2 + 3 over count elements through a fused kernel; the call's code, and
// whether every element is 5.
ql_err fusedSumOf(dim_t count, bool *right) {
    ql_array a = nullptr, b = nullptr, c = nullptr;
    ql_err err = ql_constant(&a, 2, 1, &count, f32);
    if (err == QL_SUCCESS) err = ql_constant(&b, 3, 1, &count, f32);
    if (err == QL_SUCCESS) err = ql_add(&c, a, b, false);
    std::vector<float> values(size_t(count), 0.0f);
    if (err == QL_SUCCESS) err = ql_get_data_ptr(values.data(), c);
    *right = true;
    for (float v : values) *right = *right && v == 5;
    for (ql_array arr : {a, b, c})
        if (arr) ql_release_array(arr);
    return err;
}

struct LaterLaunchCase {
    const char *label;
    long room;  // bytes left on the disk once it is filled
    // A call whose kernels are built by the first calls (a fused sum of 4
    // and the column sums of a 4 x 4 array) and launched at new sizes.
    ql_err (*call)(bool *right);
};

// A child whose PoCL folder is on a small file system mounted at base: the
// first calls build and run their kernels, the disk then fills but for the
// case's room, and the case's call, whose kernels PoCL would link anew for
// their new work-group sizes, is refused with the runtime code and a text
// naming the folder and the reason, every time; the process lives on, and
// once there is room again the same call computes.
[[noreturn]] void launchOnDiskFilledLater(const std::string &base, const LaterLaunchCase &c) {
    alarm(600);
    qltest::childCheck(mountPrivateTmpfs(base, "size=20m"), 1, std::strerror(errno));
    const std::string folder = base + "/pocl";
    setenv("POCL_CACHE_DIR", folder.c_str(), 1);
    setenv("QL_OPENCL_PROGRAM_CACHE", "0", 1);
    bool right = false;
    qltest::childCheck(fusedSumOf(4, &right) == QL_SUCCESS && right, 2, qltest::lastError());
    qltest::childCheck(columnSums(4, 4, &right) == QL_SUCCESS && right, 3, qltest::lastError());
    fill(base + "/filler", c.room);
    for (int attempt = 0; attempt < 2; attempt++) {
        const ql_err code = c.call(&right);
        const std::string text = qltest::lastError();
        qltest::childCheck(code == QL_ERR_RUNTIME, 10, std::to_string(code) + ": " + text);
        qltest::childCheck(text.find("kernel cache folder \"" + folder + "\"") != std::string::npos,
                           11, text);
        qltest::childCheck(text.find(std::strerror(ENOSPC)) != std::string::npos, 12, text);
        qltest::childCheck(text.find("set POCL_CACHE_DIR") != std::string::npos, 13, text);
    }
    // The sizes already run at still compute on the full disk.
    qltest::childCheck(fusedSumOf(4, &right) == QL_SUCCESS && right, 14, qltest::lastError());
    qltest::childCheck(std::remove((base + "/filler").c_str()) == 0, 20, std::strerror(errno));
    qltest::childCheck(c.call(&right) == QL_SUCCESS, 21, qltest::lastError());
    qltest::childCheck(right, 22, "wrong values");
    // The child's own folder (the parent removes the one it made).
    umount2(base.c_str(), MNT_DETACH);
    rmdir(base.c_str());
    std::exit(0);
}

TEST(KernelCacheFolder, ADiskThatFillsAfterTheFirstCallsRefusesNewLaunchSizes) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string noMount = whyNoPrivateMount();
    if (!noMount.empty()) GTEST_SKIP() << noMount;
    const auto manyFused = [](bool *right) { return fusedSumOf(100000, right); };
    const auto longColumns = [](bool *right) { return columnSums(3000, 4, right); };
    const auto wideRows = [](bool *right) { return columnSums(4, 3000, right); };
    const LaterLaunchCase cases[] = {
        {"a fused sum of 100000, no room", 0, manyFused},
        {"a fused sum of 100000, 64 KiB", 64 << 10, manyFused},
        {"column sums of 3000 x 4, 64 KiB", 64 << 10, longColumns},
        {"column sums of 4 x 3000, no room", 0, wideRows},
    };
    for (const LaterLaunchCase &c : cases) {
        const std::string base = qltest::newFolder("ql_filled_later");
        ASSERT_FALSE(base.empty());
        EXPECT_EXIT(launchOnDiskFilledLater(base, c), ::testing::ExitedWithCode(0), "") << c.label;
        std::error_code ec;
        fs::remove_all(base, ec);
    }
}

// Writes the work-group size of a launch at work-item 0.
const char *const kGroupSize =
    "kernel void group_size(global int *out) {\n"
    "    if (get_global_id(0) == 0) out[0] = (int)get_local_size(0);\n"
    "}\n";

// Launches kernel at global and local sizes and reads what it wrote; the
// code of the launch (a refusal's code) and its text in *text.
ql_err launchGroupSize(cl::Kernel &kernel, const cl::Buffer &out, size_t global, size_t local,
                       int *written, std::string *text) {
    try {
        opencl::kernel::launch(kernel, cl::NDRange(global), cl::NDRange(local), out());
        opencl::activeQueue().enqueueReadBuffer(out, CL_TRUE, 0, sizeof *written, written);
        return QL_SUCCESS;
    } catch (const common::QlError &err) {
        *text = err.what();
        return err.errorCode();
    }
}

// A child whose PoCL folder is on a small file system mounted at base: a
// kernel runs at 120 work-items in groups of 40, the disk fills, and the
// same kernel at the same global size in groups of 24 (code PoCL links anew
// for the new group size) is refused with the runtime code, every time,
// while groups of 40 still run; once there is room the groups of 24 run.
[[noreturn]] void newGroupSizeOnAFullDisk(const std::string &base) {
    alarm(600);
    qltest::childCheck(mountPrivateTmpfs(base, "size=20m"), 1, std::strerror(errno));
    const std::string folder = base + "/pocl";
    setenv("POCL_CACHE_DIR", folder.c_str(), 1);
    setenv("QL_OPENCL_PROGRAM_CACHE", "0", 1);
    qltest::childCheck(ql_init() == QL_SUCCESS, 2, qltest::lastError());
    static const opencl::kernel::ProgramSource source{kGroupSize, std::strlen(kGroupSize)};
    cl::Kernel kernel = opencl::kernel::getKernel("test_group_size", {source}, "group_size", "");
    const cl::Buffer out(opencl::activeContext(), CL_MEM_READ_WRITE, sizeof(int));
    int written = 0;
    std::string text;
    qltest::childCheck(launchGroupSize(kernel, out, 120, 40, &written, &text) == QL_SUCCESS, 3,
                       text);
    qltest::childCheck(written == 40, 4, std::to_string(written));
    fill(base + "/filler", 0);
    for (int attempt = 0; attempt < 2; attempt++) {
        const ql_err code = launchGroupSize(kernel, out, 120, 24, &written, &text);
        qltest::childCheck(code == QL_ERR_RUNTIME, 10, std::to_string(code) + ": " + text);
        qltest::childCheck(text.find(std::strerror(ENOSPC)) != std::string::npos, 11, text);
    }
    qltest::childCheck(launchGroupSize(kernel, out, 120, 40, &written, &text) == QL_SUCCESS, 12,
                       text);
    qltest::childCheck(std::remove((base + "/filler").c_str()) == 0, 20, std::strerror(errno));
    qltest::childCheck(launchGroupSize(kernel, out, 120, 24, &written, &text) == QL_SUCCESS, 21,
                       text);
    qltest::childCheck(written == 24, 22, std::to_string(written));
    umount2(base.c_str(), MNT_DETACH);
    rmdir(base.c_str());
    std::exit(0);
}

TEST(KernelCacheFolder, ADiskThatFillsRefusesANewGroupSizeAtAKnownGlobalSize) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string noMount = whyNoPrivateMount();
    if (!noMount.empty()) GTEST_SKIP() << noMount;
    const std::string base = qltest::newFolder("ql_new_group_size");
    ASSERT_FALSE(base.empty());
    EXPECT_EXIT(newGroupSizeOnAFullDisk(base), ::testing::ExitedWithCode(0), "");
    std::error_code ec;
    fs::remove_all(base, ec);
}

}  // namespace
