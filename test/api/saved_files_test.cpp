// The names beside a saved file: every name that can be saved can be saved
// over (the temporary a replacing save writes has a name within the
// folder's limit), the next save clears what writers that died left beside
// the file, and a name that leads to no file through links keeps its links.
#include "api_test_util.hpp"
#include "file_test_util.hpp"

#include <ql/imageio.h>
#include <ql/io.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace apitest;
using filetest::Bytes;
using filetest::ScratchDir;

// A saver of the library and what it saves (its arrays by serial).
struct Saver {
    const char *what;
    const char *extension;
    std::function<ql_err(const char *, int)> save;
};

Handle image(int serial) {
    std::vector<unsigned char> pixels(size_t(6 * 5 * 3));
    for (size_t i = 0; i < pixels.size(); i++)
        pixels[i] = static_cast<unsigned char>(i * 7 + serial);
    return hostArray(pixels, {6, 5, 3});
}

std::vector<Saver> savers() {
    return {
        {"ql_save_array", ".qla",
         [](const char *to, int serial) {
             Handle arr = hostArray(std::vector<float>{1, 2, float(serial)}, {3});
             int index = -1;
             return ql_save_array(&index, "a", arr, to, false);
         }},
        {"ql_save_image", ".bmp",
         [](const char *to, int serial) {
             Handle img = image(serial);
             return ql_save_image(to, img);
         }},
        {"ql_save_image_native", ".png",
         [](const char *to, int serial) {
             Handle img = image(serial);
             return ql_save_image_native(to, img);
         }},
    };
}

// The longest name a file of dir can have.
size_t nameLimit(const std::string &dir) {
    const long limit = pathconf(dir.c_str(), _PC_NAME_MAX);
    return limit > 0 ? size_t(limit) : 255;
}

// Names up to the folder's limit, of ASCII and of two-byte characters, are
// saved and saved over, and hold the second save's bytes with nothing left
// beside them.
TEST(SavedFiles, LongNamesCanBeSavedOver) {
    ScratchDir dir;
    const size_t limit = nameLimit(dir.path().string());
    for (const Saver &saver : savers()) {
        SCOPED_TRACE(saver.what);
        const std::string extension = saver.extension;
        const std::string reference = dir.file("reference" + extension);
        ASSERT_EQ(QL_SUCCESS, saver.save(reference.c_str(), 2)) << lastError();
        const Bytes want = filetest::readFile(reference);
        std::filesystem::remove(reference);
        std::string accented;
        while (accented.size() + 2 + extension.size() <= limit - 1) accented += "\xc3\xa9";
        for (const std::string &base :
             {std::string(limit - 6 - extension.size(), 'a'),
              std::string(limit - extension.size(), 'b'), "c" + accented}) {
            SCOPED_TRACE(base.size() + extension.size());
            const std::string name = dir.file(base + extension);
            ASSERT_EQ(QL_SUCCESS, saver.save(name.c_str(), 1)) << lastError();
            ASSERT_EQ(QL_SUCCESS, saver.save(name.c_str(), 2)) << lastError();
            EXPECT_EQ(want, filetest::readFile(name));
            EXPECT_EQ(std::vector<std::string>{base + extension}, dir.entries());
            std::filesystem::remove(name);
        }
    }
}

// A child that wrote the temporaries named by names (each with "<pid>"
// standing for its own pid) and died: the names it left.
std::vector<std::string> temporariesOfADeadWriter(const ScratchDir &dir,
                                                  const std::vector<std::string> &names) {
    const pid_t child = fork();
    if (child == 0) {
        for (const std::string &name : names) {
            const std::string path = dir.file(name + std::to_string(getpid()) + ".0");
            const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            if (fd < 0 || write(fd, "old", 3) != 3) std::_Exit(2);
            close(fd);
        }
        std::_Exit(0);
    }
    int status = 0;
    EXPECT_EQ(child, waitpid(child, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::vector<std::string> left;
    for (const std::string &name : names) left.push_back(name + std::to_string(child) + ".0");
    return left;
}

// A save clears the temporaries of its file that writers which have died
// left (of a save killed between writing its new file and putting it in
// place), and only those: a live writer's stay (the test's own, and
// init's, whose pid answers but cannot be signalled), and so do another
// file's and names that only begin like a temporary's.
TEST(SavedFiles, TheNextSaveClearsTheTemporariesOfDeadWriters) {
    for (const Saver &saver : savers()) {
        SCOPED_TRACE(saver.what);
        ScratchDir dir;
        const std::string file = std::string("saved") + saver.extension;
        const std::string other = std::string("other") + saver.extension;
        const std::vector<std::string> dead =
            temporariesOfADeadWriter(dir, {file + ".tmp", other + ".tmp"});
        const std::string dying = dead[0];
        std::vector<std::string> staying = {
            dead[1],          file + ".tmp" + std::to_string(getpid()) + ".77777",
            file + ".tmp1.0", dying + ".bak",
            dying + "x",      dying.substr(0, dying.size() - 2),
            file + ".tmp.0",
        };
        for (const std::string &name : staying) filetest::writeFile(dir.file(name), {1, 2, 3});
        for (const bool replacing : {false, true}) {
            SCOPED_TRACE(replacing ? "saving over the file" : "saving a new file");
            if (replacing) filetest::writeFile(dir.file(dying), {4});
            ASSERT_EQ(QL_SUCCESS, saver.save(dir.file(file).c_str(), 1)) << lastError();
            std::vector<std::string> want = staying;
            want.push_back(file);
            std::sort(want.begin(), want.end());
            EXPECT_EQ(want, dir.entries());
        }
    }
}

// A name that leads to no file through symbolic links (to a deleted file,
// through two links) is saved where the links lead, and the links stay;
// names that cannot be saved (links that lead round, a name past the
// folder's limit, a folder that is not there) are refused with the
// system's reason, and nothing is left beside them.
TEST(SavedFiles, NamesThatLeadToNoFile) {
    namespace fs = std::filesystem;
    for (const Saver &saver : savers()) {
        SCOPED_TRACE(saver.what);
        ScratchDir dir;
        const std::string extension = saver.extension;
        const std::string gone = dir.file("gone" + extension);
        ASSERT_EQ(QL_SUCCESS, saver.save(gone.c_str(), 2)) << lastError();
        const Bytes want = filetest::readFile(gone);
        fs::remove(gone);
        fs::create_symlink("gone" + extension, dir.file("link" + extension));
        fs::create_symlink(dir.file("link" + extension), dir.file("chain" + extension));
        for (const char *name : {"link", "chain"}) {
            SCOPED_TRACE(name);
            const std::string path = dir.file(name + extension);
            ASSERT_EQ(QL_SUCCESS, saver.save(path.c_str(), 2)) << lastError();
            EXPECT_TRUE(fs::is_symlink(path));
            EXPECT_EQ(want, filetest::readFile(gone));
            EXPECT_EQ(want, filetest::readFile(path));
            fs::remove(gone);
        }
        fs::create_symlink("round2" + extension, dir.file("round1" + extension));
        fs::create_symlink("round1" + extension, dir.file("round2" + extension));
        const std::vector<std::string> before = dir.entries();
        const struct {
            std::string name;
            int error;
        } refused[] = {
            {"round1" + extension, ELOOP},
            {std::string(nameLimit(dir.path().string()) + 1 - extension.size(), 'n') + extension,
             ENAMETOOLONG},
            {"missing/x" + extension, ENOENT},
        };
        for (const auto &c : refused) {
            SCOPED_TRACE(c.name.substr(0, 20));
            EXPECT_NE(QL_SUCCESS, saver.save(dir.file(c.name).c_str(), 2));
            EXPECT_NE(std::string::npos, lastError().find(std::strerror(c.error))) << lastError();
            EXPECT_EQ(before, dir.entries());
        }
    }
}

}  // namespace
