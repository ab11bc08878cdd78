// The store of built programs on disk: digests, the file format and its
// checks, and building through it, damaged files included.
#include "opencl_test_util.hpp"

#include <kernel/compute_run.hpp>
#include <platform.hpp>
#include <program.hpp>
#include <program_store.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <unistd.h>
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
