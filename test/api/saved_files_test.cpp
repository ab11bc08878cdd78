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
#include <csignal>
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

// Takes the writer's lock on the whole file open at fd, as a saver holds it
// on its temporary.
bool lockAsWriter(int fd) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// A child that made the files at paths and held the writer's lock on each,
// killed (SIGKILL) while it held them, as a save killed between naming its
// new file and putting it in place.
void killWriterOf(const std::vector<std::string> &paths) {
    int ready[2];
    ASSERT_EQ(0, pipe(ready));
    std::vector<const char *> names;
    for (const std::string &path : paths) names.push_back(path.c_str());
    const pid_t child = fork();
    if (child == 0) {
        for (const char *name : names) {
            const int fd = open(name, O_RDWR | O_CREAT | O_EXCL, 0644);
            if (fd < 0 || !lockAsWriter(fd) || write(fd, "new", 3) != 3) std::_Exit(2);
        }
        if (write(ready[1], "r", 1) != 1) std::_Exit(3);
        for (;;) pause();
    }
    close(ready[1]);
    char byte = 0;
    EXPECT_EQ(1, read(ready[0], &byte, 1));
    close(ready[0]);
    kill(child, SIGKILL);
    int status = 0;
    EXPECT_EQ(child, waitpid(child, &status, 0));
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
}

// A save clears the temporaries of its file that no writer holds: those of
// a writer killed on the way, and one made by hand. A live writer's stays
// (one of this process, which the save's own lock excludes as well), and
// so do another file's, a folder in a temporary's place and names that only
// begin like a temporary's; the save takes a free name beside them.
TEST(SavedFiles, TheNextSaveClearsTheTemporariesOfDeadWriters) {
    for (const Saver &saver : savers()) {
        SCOPED_TRACE(saver.what);
        ScratchDir dir;
        const std::string file = std::string("saved") + saver.extension;
        const std::string temporary = file + ".tmp-ql";
        const std::string other = std::string("other") + saver.extension + ".tmp-ql0";
        killWriterOf({dir.file(temporary + "0"), dir.file(temporary + "5"), dir.file(other)});
        const int live = open(dir.file(temporary + "1").c_str(), O_RDWR | O_CREAT, 0644);
        ASSERT_TRUE(live >= 0 && lockAsWriter(live)) << std::strerror(errno);
        std::filesystem::create_directory(dir.file(temporary + "2"));
        const std::vector<std::string> alike = {temporary + "0.bak", temporary, temporary + "x"};
        for (const std::string &name : alike) filetest::writeFile(dir.file(name), {1, 2, 3});
        std::vector<std::string> want = alike;
        want.insert(want.end(), {file, other, temporary + "1", temporary + "2"});
        std::sort(want.begin(), want.end());
        for (const bool replacing : {false, true}) {
            SCOPED_TRACE(replacing ? "saving over the file" : "saving a new file");
            if (replacing) filetest::writeFile(dir.file(temporary + "0"), {4});
            ASSERT_EQ(QL_SUCCESS, saver.save(dir.file(file).c_str(), 1)) << lastError();
            EXPECT_EQ(want, dir.entries());
        }
        close(live);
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
