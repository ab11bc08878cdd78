// How the savers write files: through a sink that keeps the system's reason
// for its first failure, and, for a regular file, under a new name beside it
// that replaces the old file only once the new one is complete. A save that
// fails (a full disk, a file size limit, a folder that cannot be written)
// leaves the old file as it was and nothing beside it. Where the file system
// has unnamed files, the new file has no name until it is complete, so that
// a save killed on the way leaves nothing either. A save killed between
// naming its new file and putting it in place leaves NAME.tmp-ql<n> (a long
// NAME cut and hashed, so that the name fits the folder); the writer holds
// a lock on it while it lives, and the next save of NAME removes those that
// no writer holds (one save at a time looks at each, so that none removes a
// name that a live writer has taken meanwhile).
//
// Writers of one file take turns through the same advisory lock (an open
// file description's lock, so that threads of one process take turns as
// well): an updater of the file in place holds a write lock on it, and a
// replacement holds a read lock on the file it replaces while it renames
// over it. So an update is either wholly in the file that a replacement
// replaces, or in the new file. Where the file system has no such locks,
// both go on without them.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>

#include <sys/types.h>

// An open file that a saver writes. It keeps errno of the first failure it
// sees; once a write has failed, every later write fails too.
class FileSink {
    std::FILE *file_;
    int error_ = 0;

    bool failWith(int error);

  public:
    explicit FileSink(std::FILE *file) : file_(file) {}
    FileSink(const FileSink &) = delete;
    FileSink &operator=(const FileSink &) = delete;

    // Writes all count bytes at the file's position, or fails.
    bool write(const void *bytes, size_t count);
    // The bytes read at the file's position, at most count.
    size_t read(void *bytes, size_t count);
    bool seek(off_t offset, int origin);
    off_t tell();
    // Hands what the stream buffers to the system, which is where a full
    // disk or a size limit is usually met.
    bool flush();
    // Truncates the file to bytes.
    bool truncate(off_t bytes);
    bool failed() const { return error_ != 0; }
    int error() const { return error_; }
};

// How writing a file ended: done, or the step that failed with the system's
// reason (errno; 0 when the writer itself gave up without a system error).
struct FileOutcome {
    enum Step { done, opening, writing, renaming };
    Step step = done;
    int error = 0;
    bool failed() const { return step != done; }
};

// What a refusal says after the file's name: the step that failed and the
// system's reason ("cannot be written: No space left on device"), or only
// the step when the system gave none.
std::string fileFailure(const FileOutcome &outcome);

// The system's reason for errno value error, as strerror gives it.
std::string systemReason(int error);

// Writes the file filename through write, which returns false when it could
// not write all it had to. A regular file, or a new one, is written under a
// new name in the same folder and renamed over filename once written; a
// link keeps pointing at the file it names, which is the one replaced (or,
// for a link to a deleted file, made), and the replacement keeps the old
// file's permissions. Anything else that can be opened for writing (a
// device, a pipe) is written in place.
FileOutcome writeReplacing(const char *filename, const std::function<bool(FileSink &)> &write);

// Writes the new file filename through write, as writeReplacing writes one:
// complete before it has the name. The name is taken only if no file took
// it meanwhile: then nothing is left and the outcome is the opening step
// with EEXIST.
FileOutcome writeNew(const char *filename, const std::function<bool(FileSink &)> &write);

// The existing file filename open for update in place, under the writers'
// write lock where it is a regular file: it waits while another writer
// holds the lock, and once it has it, the name still leads to the file (a
// file that a replacement put in its place meanwhile is opened and waited
// for in turn). The lock lasts as long as the object, and streams made by
// stream() share it.
class UpdateLock {
    int fd_ = -1;
    int error_ = 0;

  public:
    explicit UpdateLock(const char *filename);
    UpdateLock(const UpdateLock &) = delete;
    UpdateLock &operator=(const UpdateLock &) = delete;
    ~UpdateLock();
    bool opened() const { return fd_ >= 0; }
    // errno of the failed opening (ENOENT when no file has the name).
    int error() const { return error_; }
    // A new stream on the file, opened for update; null when none can be made.
    std::FILE *stream() const;
    // Truncates the file to bytes.
    bool truncate(off_t bytes) const;
};

// The steps of the savers' temporaries that the test seam is told of: a
// save found the temporary at a path abandoned and is about to remove it;
// a writer's temporary has its name and is about to take the file's place.
enum class TemporaryStep { abandonedFound, named };
// Test seam: hook (null for none) is called at each such step with the
// temporary's path, in the thread of the save.
void setTemporaryStepHookForTesting(void (*hook)(TemporaryStep step, const char *path));

// Writes through file (opened for update) and closes it: the outcome of
// write, of the last flush and of the close.
FileOutcome writeAndClose(std::FILE *file, const std::function<bool(FileSink &)> &write);

// Writes text where std::cout goes, after what the program's streams hold
// (stdout is flushed first, also where std::cout no longer goes through it).
// While std::cout writes to the process's standard output through stdout (as
// it does unless the program gave it a buffer of its own or stopped its
// synchronisation with stdio), the text goes there whole, again after a
// signal interrupts a write; else it goes through std::cout's buffer,
// flushed. False when it cannot be written (a full disk, a pipe whose
// reader has gone, a std::cout that fails), with errno saying why where the
// system said (0 else).
bool writeToStandardOutput(const std::string &text);
