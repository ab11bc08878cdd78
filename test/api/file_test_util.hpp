// Files for the tests of array files and images: a scratch directory of the
// test's own (removed afterwards), whole-file reads and writes, and calls
// made under a file size limit.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace filetest {

using Bytes = std::vector<unsigned char>;

// A fresh directory under the test temporary directory, unique to this
// process and object.
class ScratchDir {
    std::filesystem::path path_;

  public:
    ScratchDir() {
        static std::atomic<int> serial{0};
        path_ = std::filesystem::path(::testing::TempDir()) /
                ("ql_files_" + std::to_string(getpid()) + "_" + std::to_string(serial++));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path &path() const { return path_; }
    std::string file(const std::string &name) const { return (path_ / name).string(); }

    // The names of the entries of the directory, sorted.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto &e : std::filesystem::directory_iterator(path_))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

inline Bytes readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::string &path, const Bytes &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

// What call gives under a file size limit of limit bytes, past which every
// write fails (EFBIG; SIGXFSZ is ignored meanwhile). Whatever the call
// compiles or caches on disk must be made before: run it once without the
// limit first.
template <typename Call>
auto underFileSizeLimit(size_t limit, Call &&call) {
    rlimit old{};
    EXPECT_EQ(0, getrlimit(RLIMIT_FSIZE, &old));
    rlimit limited = old;
    limited.rlim_cur = limit;
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    EXPECT_EQ(0, setrlimit(RLIMIT_FSIZE, &limited));
    const auto result = call();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    return result;
}

}  // namespace filetest
