// The savers' file writing: a sink that keeps the first system error, and
// the replacement of a file by a complete new one.
#include "file_write.hpp"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A name beside target that no save of this process has used:
// target.tmp<pid>.<n>.
std::string nameBeside(const std::string &target) {
    static std::atomic<unsigned> serial{0};
    return target + ".tmp" + std::to_string(getpid()) + "." + std::to_string(serial++);
}

// The path through which the process reaches file's descriptor, which
// links an unnamed file into a folder without any privilege.
std::string selfPath(std::FILE *file) { return "/proc/self/fd/" + std::to_string(fileno(file)); }

// fflush, again after a signal interrupts it.
bool flushResuming(std::FILE *file) {
    for (;;) {
        errno = 0;
        if (std::fflush(file) == 0) return true;
        if (errno != EINTR) return false;
        std::clearerr(file);
    }
}

// A file of a new name beside target, created here (so that no other file of
// that name is written over) and open for update; null when none can be
// made, with errno saying why.
std::FILE *createBeside(const std::string &target, std::string &name) {
    for (int attempt = 0; attempt < 100; attempt++) {
        name = nameBeside(target);
        const int fd = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            std::FILE *file = fdopen(fd, "w+b");
            if (file) return file;
            const int error = errno;
            close(fd);
            std::remove(name.c_str());
            errno = error;
            return nullptr;
        }
        if (errno != EEXIST) return nullptr;
    }
    return nullptr;
}

// An unnamed file in the folder of target, open for update, which no kill
// can leave behind (it has no name until it is linked); null where the file
// system has no unnamed files or /proc is not there to name it through.
std::FILE *createUnnamedBeside(const std::string &target) {
    // Naming it later goes through /proc.
    if (access("/proc/self/fd", X_OK) != 0) return nullptr;
    const std::filesystem::path path(target);
    const std::string dir = path.has_parent_path() ? path.parent_path().string() : ".";
    const int fd = open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    std::FILE *file = fdopen(fd, "w+b");
    if (!file) close(fd);
    return file;
}

// Gives the unnamed file a free name beside target, which name receives.
bool nameUnnamed(std::FILE *file, const std::string &target, std::string &name) {
    const std::string self = selfPath(file);
    for (int attempt = 0; attempt < 100; attempt++) {
        name = nameBeside(target);
        if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return true;
        if (errno != EEXIST) return false;
    }
    return false;
}

}  // namespace

bool FileSink::failWith(int error) {
    if (error_ == 0) error_ = error != 0 ? error : EIO;
    return false;
}

bool FileSink::write(const void *bytes, size_t count) {
    if (failed()) return false;
    const char *at = static_cast<const char *>(bytes);
    while (count > 0) {
        errno = 0;
        const size_t wrote = std::fwrite(at, 1, count, file_);
        at += wrote;
        count -= wrote;
        if (count == 0) break;
        // A signal whose handler returned stopped the write (a pipe or a
        // terminal; such files are written unbuffered, so the count is what
        // reached the file): go on with the rest.
        if (errno != EINTR) return failWith(errno);
        std::clearerr(file_);
    }
    return true;
}

size_t FileSink::read(void *bytes, size_t count) {
    if (failed() || count == 0) return 0;
    return std::fread(bytes, 1, count, file_);
}

bool FileSink::seek(off_t offset, int origin) {
    if (failed()) return false;
    errno = 0;
    return fseeko(file_, offset, origin) == 0 || failWith(errno);
}

off_t FileSink::tell() { return failed() ? -1 : ftello(file_); }

bool FileSink::flush() {
    if (failed()) return false;
    return flushResuming(file_) || failWith(errno);
}

bool FileSink::truncate(off_t bytes) {
    if (!flush()) return false;
    return ftruncate(fileno(file_), bytes) == 0 || failWith(errno);
}

std::string systemReason(int error) { return std::strerror(error); }

std::string fileFailure(const FileOutcome &outcome) {
    const char *const steps[] = {"", "cannot be opened", "cannot be written",
                                 "cannot take the place of the old file"};
    const std::string step = steps[outcome.step];
    return outcome.error != 0 ? step + ": " + systemReason(outcome.error) : step;
}

FileOutcome writeAndClose(std::FILE *file, const std::function<bool(FileSink &)> &write) {
    FileSink sink(file);
    const bool wrote = write(sink) && sink.flush();
    errno = 0;
    const int closed = std::fclose(file);
    const int closeError = errno;
    if (wrote && closed == 0) return {};
    if (sink.failed()) return {FileOutcome::writing, sink.error()};
    return {FileOutcome::writing, closed == 0 ? 0 : closeError};
}

FileOutcome writeReplacing(const char *filename, const std::function<bool(FileSink &)> &write) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status status = fs::status(filename, ec);
    const bool exists = fs::exists(status);
    if (exists && !fs::is_regular_file(status)) {
        // Opening a pipe waits for its reader, and a signal may stop the
        // wait: it goes on waiting.
        std::FILE *file = nullptr;
        do {
            errno = 0;
            file = std::fopen(filename, "wb");
        } while (!file && errno == EINTR);
        if (!file) return {FileOutcome::opening, errno};
        // Unbuffered, so that a write a signal interrupts says how much of
        // it reached the pipe or device, and the rest can follow.
        std::setvbuf(file, nullptr, _IONBF, 0);
        return writeAndClose(file, write);
    }
    // The file a link names is the one replaced; the link stays.
    std::error_code resolved;
    const std::string target = exists ? fs::canonical(filename, resolved).string() : filename;
    if (resolved) return {FileOutcome::opening, resolved.value()};
    std::string name;
    // Where it can, the new file is written without a name and named only
    // once complete, so that a save killed on the way leaves nothing.
    std::FILE *file = createUnnamedBeside(target);
    const bool unnamed = file != nullptr;
    if (!file) file = createBeside(target, name);
    if (!file) return {FileOutcome::opening, errno};
    struct stat old;
    if (exists && stat(target.c_str(), &old) == 0) fchmod(fileno(file), old.st_mode & 07777);
    if (unnamed) {
        // Written and named before it is closed; a complete file only.
        FileSink sink(file);
        const bool wrote = write(sink) && sink.flush();
        if (!wrote) {
            std::fclose(file);
            return {FileOutcome::writing, sink.error()};
        }
        // A new file takes its name at once; an old one is replaced by a
        // rename from a name beside it.
        if (!exists && linkat(AT_FDCWD, selfPath(file).c_str(), AT_FDCWD, target.c_str(),
                              AT_SYMLINK_FOLLOW) == 0) {
            errno = 0;
            if (std::fclose(file) != 0) return {FileOutcome::writing, errno};
            return {};
        }
        if (!nameUnnamed(file, target, name)) {
            const int error = errno;
            std::fclose(file);
            return {FileOutcome::renaming, error};
        }
        errno = 0;
        if (std::fclose(file) != 0) {
            const int error = errno;
            std::remove(name.c_str());
            return {FileOutcome::writing, error};
        }
    } else {
        const FileOutcome outcome = writeAndClose(file, write);
        if (outcome.failed()) {
            std::remove(name.c_str());
            return outcome;
        }
    }
    if (std::rename(name.c_str(), target.c_str()) != 0) {
        const int error = errno;
        std::remove(name.c_str());
        return {FileOutcome::renaming, error};
    }
    return {};
}

bool writeToStandardOutput(const std::string &text) {
    // What the program wrote before, through either stream, goes first.
    std::cout.flush();
    if (!flushResuming(stdout)) return false;
    const int fd = fileno(stdout);
    if (fd < 0) return false;
    const char *at = text.data();
    size_t left = text.size();
    while (left > 0) {
        const ssize_t wrote = ::write(fd, at, left);
        if (wrote < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        at += wrote;
        left -= static_cast<size_t>(wrote);
    }
    return true;
}
