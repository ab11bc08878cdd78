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
// no writer holds.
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
