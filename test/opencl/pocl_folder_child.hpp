// Helpers of the tests whose children start the library with PoCL's folder
// in a place users' machines put it: folders, file systems of their own in
// a private mount namespace, the system's accounts seen by that namespace,
// another user, and a first fused kernel.
#pragma once

#include "common/child_process.hpp"
#include "common/entry_util.hpp"

#include <quelor.h>

#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace qltest {

// A new folder under the system's temporary one; empty when none is made.
inline std::string newFolder(const char *name) {
    std::string path = std::string("/tmp/") + name + "_XXXXXX";
    return mkdtemp(&path[0]) ? path : "";
}

// A folder under the system's temporary one that a test shares with the
// children its death tests start: a child runs the test again from its
// start, and takes the folder the test made (named in the variable of the
// test's name) instead of making one. The test removes it at its end.
class SharedFolder {
    std::string variable_, path_;
    bool made_ = false;

  public:
    explicit SharedFolder(const char *name) : variable_(std::string("QL_TEST_FOLDER_") + name) {
        if (const char *given = std::getenv(variable_.c_str())) {
            path_ = given;
            return;
        }
        path_ = newFolder(name);
        made_ = !path_.empty();
        if (made_) setenv(variable_.c_str(), path_.c_str(), 1);
    }
    SharedFolder(const SharedFolder &) = delete;
    SharedFolder &operator=(const SharedFolder &) = delete;
    ~SharedFolder() {
        if (!made_) return;
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
        unsetenv(variable_.c_str());
    }
    const std::string &path() const { return path_; }
    // The folder of case index in it, made when missing.
    std::string casePath(size_t index) const {
        const std::string folder = path_ + "/" + std::to_string(index);
        mkdir(folder.c_str(), 0700);
        return folder;
    }
};

// Makes this process's mount namespace its own (mounts made after it stay
// in it) and mounts a tmpfs with options and the mount flags flags at
// folder; false when either cannot be done.
inline bool mountPrivateTmpfs(const std::string &folder, const std::string &options,
                              unsigned long flags = 0) {
    if (unshare(CLONE_NEWNS) != 0) return false;
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    return mount("tmpfs", folder.c_str(), "tmpfs", flags, options.c_str()) == 0;
}

// Why a child cannot mount a file system of its own, or empty when it can:
// a process of its own tries, so that this one keeps its mounts.
inline std::string whyNoPrivateMount() {
    const std::string folder = newFolder("ql_mount_probe");
    if (folder.empty()) return "no temporary folder";
    const pid_t child = fork();
    if (child == 0) _exit(mountPrivateTmpfs(folder, "size=64k") ? 0 : 1);
    int status = 0;
    const bool mounted = child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
                         WEXITSTATUS(status) == 0;
    rmdir(folder.c_str());
    return mounted ? "" : "a private mount namespace with a tmpfs cannot be made here (needs root)";
}

// The accounts a child's tests use: a user of their own, with a group of
// its own as useradd makes, and another user.
constexpr uid_t kTestUser = 54321;
constexpr uid_t kOtherTestUser = 54322;

// Adds lines to the system's account files as this (private) mount
// namespace sees them: the files are copied to a tmpfs at scratch, the
// lines added, and the copies mounted over the system's.
inline bool addAccounts(const std::string &scratch, const std::string &passwdLines,
                        const std::string &groupLines) {
    if (!mountPrivateTmpfs(scratch, "size=1m")) return false;
    for (const auto &[file, lines] :
         {std::pair<std::string, std::string>{"passwd", passwdLines}, {"group", groupLines}}) {
        const std::string system = "/etc/" + file, copy = scratch + "/" + file;
        std::ifstream in(system);
        std::stringstream text;
        text << in.rdbuf() << lines;
        std::ofstream(copy) << text.str();
        if (mount(copy.c_str(), system.c_str(), nullptr, MS_BIND, nullptr) != 0) return false;
    }
    return true;
}

// Makes this process run as user uid with group gid and no other group.
inline bool becomeUser(uid_t uid, gid_t gid) {
    return setgroups(0, nullptr) == 0 && setgid(gid) == 0 && setuid(uid) == 0 && geteuid() == uid;
}

// 2 + 3 through a fused kernel, which the library builds on first use;
// the code of the call, and the sum in *sum.
inline ql_err fusedSum(float *sum) {
    const dim_t n = 4;
    ql_array a = nullptr, b = nullptr, c = nullptr;
    float values[4] = {};
    ql_err err = ql_constant(&a, 2, 1, &n, f32);
    if (err == QL_SUCCESS) err = ql_constant(&b, 3, 1, &n, f32);
    if (err == QL_SUCCESS) err = ql_add(&c, a, b, false);
    if (err == QL_SUCCESS) err = ql_get_data_ptr(values, c);
    for (ql_array arr : {a, b, c})
        if (arr) ql_release_array(arr);
    *sum = values[0];
    return err;
}

// Ends the child with first .. first + 1 unless a fused kernel (built on
// first use) gives 2 + 3.
inline void requireFusedSum(int first) {
    float sum = 0;
    childCheck(fusedSum(&sum) == QL_SUCCESS, first, lastError());
    childCheck(sum == 5, first + 1, "2 + 3 gave " + std::to_string(sum));
}

// The product of the matrix {1, 2; 3, 4} (column by column) with itself
// and its transform along the columns, each built by a device library on
// its first call; checks their values when they succeed, and that each
// answers want; the last code.
inline ql_err productAndTransform(ql_err want) {
    const dim_t dims[] = {2, 2};
    const float host[] = {1, 2, 3, 4};
    ql_array a = nullptr, product = nullptr, spectrum = nullptr;
    childCheck(ql_create_array(&a, host, 2, dims, f32) == QL_SUCCESS, 80, lastError());
    const ql_err multiplied = ql_matmul(&product, a, a, QL_MAT_NONE, QL_MAT_NONE);
    childCheck(multiplied == want, 81, "matmul: " + lastError());
    if (multiplied == QL_SUCCESS) {
        float values[4] = {};
        childCheck(ql_get_data_ptr(values, product) == QL_SUCCESS, 82, lastError());
        childCheck(values[0] == 7 && values[1] == 10 && values[2] == 15 && values[3] == 22, 83,
                   "matmul");
    }
    const ql_err transformed = ql_fft(&spectrum, a, 1.0, 0);
    childCheck(transformed == want, 84, "fft: " + lastError());
    if (transformed == QL_SUCCESS) {
        float parts[8] = {};  // {1 + 2, 1 - 2, 3 + 4, 3 - 4} as complex values
        childCheck(ql_get_data_ptr(parts, spectrum) == QL_SUCCESS, 85, lastError());
        childCheck(parts[0] == 3 && parts[2] == -1 && parts[4] == 7 && parts[6] == -1, 86, "fft");
    }
    for (ql_array arr : {a, product, spectrum})
        if (arr) ql_release_array(arr);
    return transformed;
}

}  // namespace qltest
