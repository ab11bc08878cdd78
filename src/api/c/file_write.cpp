// The savers' file writing: a sink that keeps the first system error, and
// the replacement of a file by a complete new one.
#include "file_write.hpp"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file of a new name beside target, created here (so that no other file of
// that name is written over) and open for update; null when none can be
// made, with errno saying why.
std::FILE *createBeside(const std::string &target, std::string &name) {
    static std::atomic<unsigned> serial{0};
    for (int attempt = 0; attempt < 100; attempt++) {
        name = target + ".tmp" + std::to_string(getpid()) + "." + std::to_string(serial++);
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

}  // namespace

bool FileSink::failWith(int error) {
    if (error_ == 0) error_ = error != 0 ? error : EIO;
    return false;
}

bool FileSink::write(const void *bytes, size_t count) {
    if (failed()) return false;
    if (count == 0) return true;
    errno = 0;
    return std::fwrite(bytes, 1, count, file_) == count || failWith(errno);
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
    errno = 0;
    return std::fflush(file_) == 0 || failWith(errno);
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
        errno = 0;
        std::FILE *file = std::fopen(filename, "wb");
        if (!file) return {FileOutcome::opening, errno};
        return writeAndClose(file, write);
    }
    // The file a link names is the one replaced; the link stays.
    std::error_code resolved;
    const std::string target = exists ? fs::canonical(filename, resolved).string() : filename;
    if (resolved) return {FileOutcome::opening, resolved.value()};
    std::string name;
    std::FILE *file = createBeside(target, name);
    if (!file) return {FileOutcome::opening, errno};
    struct stat old;
    if (exists && stat(target.c_str(), &old) == 0) fchmod(fileno(file), old.st_mode & 07777);
    const FileOutcome outcome = writeAndClose(file, write);
    if (outcome.failed()) {
        std::remove(name.c_str());
        return outcome;
    }
    if (std::rename(name.c_str(), target.c_str()) != 0) {
        const int error = errno;
        std::remove(name.c_str());
        return {FileOutcome::renaming, error};
    }
    return {};
}
