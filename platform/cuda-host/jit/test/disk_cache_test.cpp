// The kernel cache on disk: a kernel linked and compiled once comes back from
// the cache in its next link and load, runs as it did, and a damaged, foreign
// or missing file only costs a new link.
#include "cuda_jit_host.h"
#include "disk_cache.hpp"
#include "jit_test_helpers.hpp"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace qljit_test {
namespace {

std::vector<std::string> filesIn(const std::string &dir) {
    std::vector<std::string> names;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d))
            if (e->d_name[0] != '.') names.push_back(dir + "/" + e->d_name);
        closedir(d);
    }
    return names;
}

void writeFile(const std::string &path, const std::string &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// Points the cache at a directory of its own for the test, and restores the
// setting afterwards.
class JitDiskCache : public ::testing::Test {
  protected:
    void SetUp() override {
        const char *before = std::getenv("QL_CUDAHOST_JIT_CACHE");
        hadSetting_ = before != nullptr;
        if (before) setting_ = before;
        char name[] = "/tmp/qljit-cache-test-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir_ = name;
        setenv("QL_CUDAHOST_JIT_CACHE", dir_.c_str(), 1);
    }
    void TearDown() override {
        for (const std::string &file : filesIn(dir_)) std::remove(file.c_str());
        rmdir(dir_.c_str());
        if (hadSetting_)
            setenv("QL_CUDAHOST_JIT_CACHE", setting_.c_str(), 1);
        else
            unsetenv("QL_CUDAHOST_JIT_CACHE");
    }

    // Links, loads and runs out = 2a + b through the test library (a kernel
    // name of its own per test keeps its entries apart from other tests');
    // checks the result and returns the cache hits of the round.
    size_t runOnce(const std::string &name) {
        const size_t hits = qljitDiskCacheHits();
        const size_t links = qljitLinkCount();
        JitKernel kernel(nvvmText(floatBinaryKernel(name,
                                                    "%s = call float @_Z7___twicef(float %x)\n"
                                                    "%r = fadd float %s, %y",
                                                    "declare float @_Z7___twicef(float)\n")),
                         name, {testLibrary()});
        EXPECT_EQ(kernel.status(), CUDA_SUCCESS) << kernel.errorLog();
        // Every link completes, from the cache or not.
        EXPECT_EQ(qljitLinkCount(), links + 1);
        const int n = 300;
        DeviceVector<float> a(n), b(n), out(n, -1.0f);
        for (int i = 0; i < n; ++i) {
            a[i] = 0.5f * i;
            b[i] = 7.0f - i;
        }
        float *pa = a.data(), *pb = b.data(), *po = out.data();
        int count = n;
        EXPECT_EQ(kernel.launch(2, 1, 1, 256, 1, 1, {&pa, &pb, &po, &count}), CUDA_SUCCESS);
        for (int i = 0; i < n; ++i) EXPECT_EQ(out[i], 2.0f * a[i] + b[i]) << i;
        return qljitDiskCacheHits() - hits;
    }

    // Writes bytes as the entry of key through the cache itself, so that the
    // file passes its checks.
    void forgeEntry(uint64_t high, uint64_t low, const std::string &bytes) {
        qljit::disk::save(dir_, qljit::disk::Digest::of(high, low), bytes);
    }

    std::string dir_;

  private:
    bool hadSetting_ = false;
    std::string setting_;
};

TEST_F(JitDiskCache, KeepsTheLinkAndTheCodeOfAKernel) {
    EXPECT_EQ(runOnce("KERdiskKept"), 0u);
    const std::vector<std::string> files = filesIn(dir_);
    EXPECT_EQ(files.size(), 2u);  // the linked image and its machine code
    for (const std::string &file : files) EXPECT_EQ(file.find(".tmp"), std::string::npos) << file;
    EXPECT_EQ(runOnce("KERdiskKept"), 2u);
    EXPECT_EQ(filesIn(dir_).size(), 2u);
    // Another kernel text is another entry.
    EXPECT_EQ(runOnce("KERdiskOther"), 0u);
    EXPECT_EQ(filesIn(dir_).size(), 4u);
}

TEST_F(JitDiskCache, DamagedOrForeignFilesAreLinkedAgain) {
    EXPECT_EQ(runOnce("KERdiskSpoilt"), 0u);
    std::vector<std::string> files = filesIn(dir_);
    ASSERT_EQ(files.size(), 2u);
    std::vector<std::string> good;
    for (const std::string &file : files) good.push_back(readFile(file));
    const std::vector<std::function<std::string(const std::string &)>> damages = {
        [](std::string s) { return s.substr(0, s.size() / 2); },  // cut short
        [](std::string s) { return s + "x"; },                    // a byte too many
        [](std::string s) {                                       // a changed byte
            s[s.size() - 9] ^= 0x20;
            return s;
        },
        [](std::string s) {  // another version of the format
            s[7] = '9';
            return s;
        },
        [](const std::string &) { return std::string(); },  // empty
    };
    for (size_t d = 0; d < damages.size(); ++d) {
        for (size_t f = 0; f < files.size(); ++f) writeFile(files[f], damages[d](good[f]));
        EXPECT_EQ(runOnce("KERdiskSpoilt"), 0u) << "damage " << d;
        // The files were written again, whole.
        for (size_t f = 0; f < files.size(); ++f)
            EXPECT_EQ(readFile(files[f]), good[f]) << "damage " << d;
    }
    // Each file under the other's name: the key inside does not match.
    writeFile(files[0], good[1]);
    writeFile(files[1], good[0]);
    EXPECT_EQ(runOnce("KERdiskSpoilt"), 0u);
    EXPECT_EQ(runOnce("KERdiskSpoilt"), 2u);
    // Entries that pass every check of the file but hold no image and no
    // object file: read, refused, made again and written over.
    for (const std::string &file : files) {
        const std::string bytes = readFile(file);
        uint64_t key[2];
        std::memcpy(key, bytes.data() + 8, sizeof key);
        // The image keeps its own header in front of bitcode that is none.
        const std::string junk(200, 'Q');
        const uint64_t junkSize = junk.size();
        const bool image = bytes.compare(40, 8, "QLJITIM1") == 0;
        forgeEntry(key[0], key[1],
                   image ? bytes.substr(40, 8) +
                               std::string(reinterpret_cast<const char *>(&junkSize), 8) + junk
                         : junk);
    }
    EXPECT_EQ(runOnce("KERdiskSpoilt"), 2u);  // found, but not used
    for (size_t f = 0; f < files.size(); ++f) EXPECT_EQ(readFile(files[f]), good[f]);
    EXPECT_EQ(runOnce("KERdiskSpoilt"), 2u);
}

// Entries that are not the user's alone are never used: a folder that other
// users can write (a shared cache) is neither read nor written, and a file
// that another user can write, or owns, is linked again.
TEST_F(JitDiskCache, EntriesOtherUsersCanWriteAreLinkedAgain) {
    EXPECT_EQ(runOnce("KERdiskShared"), 0u);
    EXPECT_EQ(runOnce("KERdiskShared"), 2u);
    const std::vector<std::string> files = filesIn(dir_);
    ASSERT_EQ(files.size(), 2u);
    ASSERT_EQ(chmod(dir_.c_str(), 0777), 0);
    EXPECT_EQ(runOnce("KERdiskShared"), 0u);
    EXPECT_EQ(runOnce("KERdiskSharedNew"), 0u);
    EXPECT_EQ(filesIn(dir_).size(), 2u);  // nothing kept in the shared folder
    ASSERT_EQ(chmod(dir_.c_str(), 0700), 0);
    for (const std::string &file : files) ASSERT_EQ(chmod(file.c_str(), 0622), 0);
    EXPECT_EQ(runOnce("KERdiskShared"), 0u);
    // Written again by this user, private: used.
    EXPECT_EQ(runOnce("KERdiskShared"), 2u);
    if (geteuid() == 0) {
        for (const std::string &file : files) ASSERT_EQ(chown(file.c_str(), 65534, 65534), 0);
        EXPECT_EQ(runOnce("KERdiskShared"), 0u);
    }
}

TEST_F(JitDiskCache, FailedLinksAreNotKeptAndZeroTurnsTheCacheOff) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        JitKernel kernel(
            nvvmText(floatBinaryKernel("KERdiskUndef", "%r = call float @_Z9___nonesf(float %x)",
                                       "declare float @_Z9___nonesf(float)\n")),
            "KERdiskUndef", {testLibrary()});
        EXPECT_EQ(kernel.status(), CUDA_ERROR_NOT_FOUND) << attempt;
        EXPECT_NE(kernel.errorLog().find("_Z9___nonesf"), std::string::npos) << attempt;
    }
    EXPECT_TRUE(filesIn(dir_).empty());
    setenv("QL_CUDAHOST_JIT_CACHE", "0", 1);
    EXPECT_EQ(runOnce("KERdiskOff"), 0u);
    EXPECT_EQ(runOnce("KERdiskOff"), 0u);
    EXPECT_TRUE(filesIn(dir_).empty());
}

}  // namespace
}  // namespace qljit_test
