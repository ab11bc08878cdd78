// The savers' file writing: a sink that keeps the first system error, and
// the replacement of a file by a complete new one.
#include "file_write.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <iostream>
#if defined(__GLIBCXX__)
#include <ext/stdio_sync_filebuf.h>
#endif
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A temporary's name is the file's, then ".tmp-ql" and the number of its
// slot: slots 0 to kSlots - 1, the first free one taken.
constexpr int kSlots = 100;
// The slots a save looks through for abandoned temporaries.
constexpr int kSweptSlots = 16;
// ".tmp-ql" and a slot of at most two digits.
constexpr size_t kSuffixBytes = 7 + 2;
// What stands for the cut part of a long name: "~" and 16 hexadecimal digits.
constexpr size_t kHashBytes = 17;

// The longest name a file of folder dir can have.
size_t nameLimit(const std::filesystem::path &dir) {
    const long limit = pathconf(dir.c_str(), _PC_NAME_MAX);
    return limit > 0 ? static_cast<size_t>(limit) : 255;
}

// The folder of path and its last part.
std::pair<std::filesystem::path, std::string> splitPath(const std::string &path) {
    const std::filesystem::path p(path);
    return {p.has_parent_path() ? p.parent_path() : ".", p.filename().string()};
}

// FNV-1a, 64 bits: the same hash of a name in every process and release.
std::uint64_t nameHash(const std::string &name) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const unsigned char c : name) hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

// The start of the temporaries' names for a file named base in a folder of
// names of at most limit bytes: base itself when a suffix still fits, else
// as much of base as fits (cut between characters of UTF-8), "~" and a
// hash of the whole of base, so that every name that can be saved can be
// replaced.
std::string temporaryStem(const std::string &base, size_t limit) {
    if (base.size() + kSuffixBytes <= limit) return base;
    size_t keep = limit > kSuffixBytes + kHashBytes ? limit - kSuffixBytes - kHashBytes : 0;
    keep = std::min(keep, base.size());
    while (keep > 0 && (static_cast<unsigned char>(base[keep]) & 0xC0) == 0x80) keep--;
    char hash[kHashBytes + 1];
    std::snprintf(hash, sizeof hash, "~%016llx", static_cast<unsigned long long>(nameHash(base)));
    return base.substr(0, keep) + hash;
}

// The name of slot slot beside target: target.tmp-ql<slot>, its last part
// shortened as temporaryStem says.
std::string nameBeside(const std::string &target, int slot) {
    const auto [dir, base] = splitPath(target);
    return (dir / (temporaryStem(base, nameLimit(dir)) + ".tmp-ql" + std::to_string(slot)))
        .string();
}

std::atomic<void (*)(TemporaryStep, const char *)> temporaryStepHook{nullptr};

void tellStep(TemporaryStep step, const std::string &path) {
    if (const auto hook = temporaryStepHook.load()) hook(step, path.c_str());
}

// A lock of the whole file open at fd, held by its open file description
// (so that two of one process exclude each other as well) until the last
// descriptor of it is closed: a writer holds a write lock on its temporary
// from before it has a name until it has taken the file's place, and the
// system drops the lock when the writer dies. With wait, it waits while
// another holds a lock that excludes it. EAGAIN or EACCES: another holds
// one; other errors: the file system has no such locks.
int lockWhole(int fd, short type, bool wait = false) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    for (;;) {
        if (fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock) == 0) return 0;
        if (!wait || errno != EINTR) return errno;
    }
}

bool heldByAnother(int error) { return error == EAGAIN || error == EACCES; }

// Whether path still names the file open at fd.
bool namesFile(const std::string &path, int fd) {
    struct stat named, open;
    return stat(path.c_str(), &named) == 0 && fstat(fd, &open) == 0 &&
           named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

// Removes the temporary at path when no writer holds it: its writer died
// between naming it and putting it in place. A live writer's stays, and so
// does any file where the file system cannot tell. One save at a time looks
// at a temporary (it holds the file's exclusive flock meanwhile, which no
// writer takes): two saves that both found it abandoned would otherwise both
// remove its name, the second one the name a new writer took after the
// first. While a save holds it, the name leads to the file it checked: only
// such a save removes that name, and no writer takes a name that is there.
void removeIfAbandoned(const std::string &path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return;
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        lockWhole(fd, F_RDLCK) == 0 && namesFile(path, fd)) {
        tellStep(TemporaryStep::abandonedFound, path);
        unlink(path.c_str());
    }
    close(fd);
}

// Removes the temporaries that writers of target which have died left
// beside it (a save killed between naming its new file and putting it in
// place leaves one).
void removeDeadWritersTemporaries(const std::string &target) {
    for (int slot = 0; slot < kSweptSlots; slot++) removeIfAbandoned(nameBeside(target, slot));
}

// A descriptor (or -1), closed when it goes: it keeps its open file
// description, and the locks held through it, until then.
class Descriptor {
    int fd_;

  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    ~Descriptor() {
        if (fd_ >= 0) close(fd_);
    }
};

// The file at target open with a read lock, which a replacement holds while
// it renames over the file, so that it waits for an update in place to end
// (UpdateLock): an update is then wholly in the file replaced or wholly in
// the new one. -1 where there is none to hold: no regular file there, one
// that cannot be read, a file system without locks.
int holdForReplacement(const std::string &target) {
    for (;;) {
        const int fd = open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) return -1;
        struct stat st;
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || lockWhole(fd, F_RDLCK, true) != 0) {
            close(fd);
            return -1;
        }
        // Another replacement may have put a new file there meanwhile.
        if (namesFile(target, fd)) return fd;
        close(fd);
    }
}

// Where filename, a name that leads to no file, leads: to itself, or to
// the name at the end of the links it is (a link to a deleted file), where
// a new file then keeps the links. ELOOP for links that lead round.
int newFileTarget(const std::string &filename, std::string &target) {
    namespace fs = std::filesystem;
    fs::path at(filename);
    for (int hops = 0; hops < 40; hops++) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(at, ec))) {
            target = at.string();
            return 0;
        }
        const fs::path next = fs::read_symlink(at, ec);
        if (ec) return ec.value();
        at = next.is_absolute() ? next : splitPath(at.string()).first / next;
    }
    return ELOOP;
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
// that name is written over), locked as its writer's and open for update;
// null when none can be made, with errno saying why.
std::FILE *createBeside(const std::string &target, std::string &name) {
    for (int slot = 0; slot < kSlots; slot++) {
        name = nameBeside(target, slot);
        const int fd = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno != EEXIST) return nullptr;
            continue;
        }
        // Until it holds its lock, another save may take the new file for
        // an abandoned one and remove it: the slot is then left to it.
        if (heldByAnother(lockWhole(fd, F_WRLCK)) || !namesFile(name, fd)) {
            close(fd);
            continue;
        }
        std::FILE *file = fdopen(fd, "w+b");
        if (file) return file;
        const int error = errno;
        close(fd);
        std::remove(name.c_str());
        errno = error;
        return nullptr;
    }
    errno = EEXIST;
    return nullptr;
}

// An unnamed file in the folder of target, locked as its writer's and open
// for update, which no kill can leave behind (it has no name until it is
// linked); null where the file system has no unnamed files or /proc is not
// there to name it through.
std::FILE *createUnnamedBeside(const std::string &target) {
    // Naming it later goes through /proc.
    if (access("/proc/self/fd", X_OK) != 0) return nullptr;
    const int fd = open(splitPath(target).first.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    lockWhole(fd, F_WRLCK);
    std::FILE *file = fdopen(fd, "w+b");
    if (!file) close(fd);
    return file;
}

// Gives the unnamed file a free name beside target, which name receives.
bool nameUnnamed(std::FILE *file, const std::string &target, std::string &name) {
    const std::string self = selfPath(file);
    for (int slot = 0; slot < kSlots; slot++) {
        name = nameBeside(target, slot);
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

namespace {

// How a complete new file takes its name: in place of any file there, or
// only where no file has it.
enum class Placing { replacing, onlyNew };

// Errors of a hard link on a file system that has none.
bool noHardLinks(int error) { return error == EPERM || error == EOPNOTSUPP || error == ENOTSUP; }

// Puts the complete new file named name (beside target) in target's place:
// renamed over it under the old file's read lock, or, only new, linked
// there unless a file has the name (EEXIST at the opening step then), its
// own name removed either way.
FileOutcome putInPlace(const std::string &name, const std::string &target, Placing placing) {
    tellStep(TemporaryStep::named, name);
    if (placing == Placing::onlyNew) {
        if (link(name.c_str(), target.c_str()) == 0) {
            unlink(name.c_str());
            return {};
        }
        const int error = errno;
        // Where there are no hard links, it takes the name as a
        // replacement does.
        if (!noHardLinks(error)) {
            std::remove(name.c_str());
            return {error == EEXIST ? FileOutcome::opening : FileOutcome::renaming, error};
        }
    }
    const Descriptor old(holdForReplacement(target));
    if (std::rename(name.c_str(), target.c_str()) != 0) {
        const int error = errno;
        std::remove(name.c_str());
        return {FileOutcome::renaming, error};
    }
    return {};
}

// Writes a new file through write beside target (a regular file when
// exists, else a name that leads to no file) and places it there.
FileOutcome writeBeside(const std::string &target, bool exists, Placing placing,
                        const std::function<bool(FileSink &)> &write) {
    removeDeadWritersTemporaries(target);
    std::string name;
    // Where it can, the new file is written without a name and named only
    // once complete, so that a save killed on the way leaves nothing.
    std::FILE *file = createUnnamedBeside(target);
    const bool unnamed = file != nullptr;
    if (!file) file = createBeside(target, name);
    if (!file) return {FileOutcome::opening, errno};
    // The writer's lock stays until the new file has taken its place.
    const Descriptor held(dup(fileno(file)));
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
        // A new file takes its name at once (unless a file took it
        // meanwhile); an old one is replaced by a rename from a name beside
        // it.
        if (!exists) {
            if (linkat(AT_FDCWD, selfPath(file).c_str(), AT_FDCWD, target.c_str(),
                       AT_SYMLINK_FOLLOW) == 0) {
                errno = 0;
                if (std::fclose(file) != 0) return {FileOutcome::writing, errno};
                return {};
            }
            if (errno != EEXIST || placing == Placing::onlyNew) {
                const int error = errno;
                std::fclose(file);
                return {FileOutcome::opening, error};
            }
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
    return putInPlace(name, target, placing);
}

}  // namespace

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
    // The file a link names is the one replaced, or made; the link stays.
    std::string target;
    if (exists) {
        std::error_code resolved;
        target = fs::canonical(filename, resolved).string();
        if (resolved) return {FileOutcome::opening, resolved.value()};
    } else if (const int error = newFileTarget(filename, target)) {
        return {FileOutcome::opening, error};
    }
    return writeBeside(target, exists, Placing::replacing, write);
}

FileOutcome writeNew(const char *filename, const std::function<bool(FileSink &)> &write) {
    std::error_code ec;
    if (std::filesystem::exists(filename, ec)) return {FileOutcome::opening, EEXIST};
    std::string target;
    if (const int error = newFileTarget(filename, target)) return {FileOutcome::opening, error};
    return writeBeside(target, false, Placing::onlyNew, write);
}

UpdateLock::UpdateLock(const char *filename) {
    for (;;) {
        const int fd = open(filename, O_RDWR | O_CLOEXEC);
        if (fd < 0) {
            error_ = errno;
            return;
        }
        // A device or a pipe is written as it is, without a lock; so is a
        // file where the file system has no locks.
        struct stat st;
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || lockWhole(fd, F_WRLCK, true) != 0 ||
            namesFile(filename, fd)) {
            fd_ = fd;
            return;
        }
        // A replacement put a new file in its place (or removed it) while
        // this one waited: the name's file now.
        close(fd);
    }
}

UpdateLock::~UpdateLock() {
    if (fd_ >= 0) close(fd_);
}

std::FILE *UpdateLock::stream() const {
    const int fd = dup(fd_);
    if (fd < 0) return nullptr;
    std::FILE *file = fdopen(fd, "r+b");
    if (!file) close(fd);
    return file;
}

bool UpdateLock::truncate(off_t bytes) const { return ftruncate(fd_, bytes) == 0; }

void setTemporaryStepHookForTesting(void (*hook)(TemporaryStep step, const char *path)) {
    temporaryStepHook = hook;
}

namespace {

// Whether std::cout writes through the C stream stdout, as it does unless
// the program gave it another buffer or stopped its synchronisation with
// stdio.
bool coutIsStdout() {
#if defined(__GLIBCXX__)
    auto *buffer = dynamic_cast<__gnu_cxx::stdio_sync_filebuf<char> *>(std::cout.rdbuf());
    return buffer && buffer->file() == stdout;
#else
    return false;
#endif
}

// Writes text to the process's standard output after what stdout holds,
// the whole of it, again after a signal interrupts a write (which stdio
// would give up on, with no count of what went).
bool writeToStdout(const std::string &text) {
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

// Writes text through std::cout's own buffer, flushed: false when the
// stream fails (or was failed before), errno then the system's reason
// where the buffer met one (0 else).
bool writeToCout(const std::string &text) {
    errno = 0;
    try {
        std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
        std::cout.flush();
    } catch (const std::ios_base::failure &) {
        // The program asked std::cout to throw on failure; the failure is
        // answered like any other.
    }
    const int error = errno;
    if (std::cout.good()) return true;
    errno = error;
    return false;
}

}  // namespace

bool writeToStandardOutput(const std::string &text) {
    if (!coutIsStdout()) {
        // What the program wrote before through stdout goes first, also
        // where std::cout has a buffer of its own on the same output (its
        // synchronisation with stdio stopped). A failure there is stdout's,
        // not the text's: the text's own write says whether it went.
        flushResuming(stdout);
        return writeToCout(text);
    }
    // What the program wrote before, through either stream, goes first.
    std::cout.flush();
    return writeToStdout(text);
}
