// Where PoCL keeps its kernel cache, and whether a folder can serve as it:
// what the refusal for want of a device checks before it blames the folder.
#include "../api/file_test_util.hpp"

#include <pocl_cache.hpp>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

TEST(PoclCache, FolderByPoclsRule) {
    const struct {
        const char *cacheDir, *xdg, *home, *folder;
    } cases[] = {
        {"/c", "/x", "/h", "/c"},
        {nullptr, "/x", "/h", "/x/pocl"},
        {"", "/x", "/h", "/x/pocl"},
        {nullptr, nullptr, "/h", "/h/.cache/pocl"},
        {"", "", "/h", "/h/.cache/pocl"},
        // An empty HOME is used as it is, an unset one gives PoCL's own.
        {nullptr, nullptr, "", "/.cache/pocl"},
        {"", "", "", "/.cache/pocl"},
        {nullptr, nullptr, nullptr, "/tmp/pocl"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.cacheDir ? c.cacheDir : "unset") + ", " +
                     (c.xdg ? c.xdg : "unset") + ", " + (c.home ? c.home : "unset"));
        EXPECT_EQ(c.folder, opencl::poclCacheFolder(c.cacheDir, c.xdg, c.home));
        // The folder it compiles in: POCL_CACHE_DIR itself, else a kcache.
        const std::string kcache =
            c.cacheDir && *c.cacheDir ? std::string(c.folder) : std::string(c.folder) + "/kcache";
        EXPECT_EQ(kcache, opencl::poclKernelCacheFolder(c.cacheDir, c.xdg, c.home));
    }
}

TEST(PoclCache, FolderFaults) {
    namespace fs = std::filesystem;
    const filetest::ScratchDir dir;
    const fs::path &scratch = dir.path();
    const fs::path file = dir.file("file");
    ASSERT_NO_FATAL_FAILURE(filetest::writeFile(file.string(), {}));

    // A folder that exists or can be made serves; the one made stays.
    EXPECT_EQ("", opencl::cacheFolderFault(""));
    EXPECT_EQ("", opencl::cacheFolderFault(scratch.string()));
    EXPECT_EQ("", opencl::cacheFolderFault((scratch / "new" / "pocl").string()));
    EXPECT_TRUE(fs::is_directory(scratch / "new" / "pocl"));
    // Made private to the user whatever the process's mask, as PoCL makes
    // its folders: a folder open to others is refused at the next start.
    const mode_t mask = umask(0);
    EXPECT_EQ("", opencl::cacheFolderFault((scratch / "open" / "pocl").string()));
    umask(mask);
    for (const char *made : {"open", "open/pocl"})
        EXPECT_EQ(fs::perms::owner_all, fs::status(scratch / made).permissions() & fs::perms::all)
            << made;
    // A file, or a folder under one, does not.
    EXPECT_EQ(std::strerror(ENOTDIR), opencl::cacheFolderFault(file.string()));
    EXPECT_EQ(std::strerror(ENOTDIR), opencl::cacheFolderFault((file / "pocl").string()));
    EXPECT_EQ(std::strerror(ENOTDIR), opencl::cacheFolderFault("/dev/null/pocl"));
}

}  // namespace
