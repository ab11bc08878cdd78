// The room the host BLAS library (OpenBLAS) needs under an address-space
// limit (RLIMIT_AS). The library maps a buffer of 128 MB for each thread that
// runs one of its routines at once, and keeps it for its later calls; when a
// buffer cannot be mapped it tries again for ever, and the routine never
// returns. Its worker threads map theirs as they start (as the program is
// loaded): under a limit that cannot hold them all, those left over try again
// the same way, the room stays below a buffer while they do, and a routine
// that hands them work waits for ever too. Every entry into the library
// (its BLAS and LAPACK routines, from either backend) is therefore decided
// here first, as the library itself cannot fail cleanly.
#pragma once

#include <cstddef>
#include <string>

namespace common {

// The buffer the host library maps for a thread (128 MiB), and the room a
// routine of a calling thread needs: its buffer, with what it allocates
// besides.
constexpr size_t kHostBlasBuffer = size_t(128) << 20;
constexpr size_t kHostBlasBufferRoom = size_t(144) << 20;

// Whether a routine of the host library can run now without waiting for
// ever: always without an address-space limit; under one, when a buffer
// made by earlier calls is free and the library has no worker threads
// (workers is their number, 0 when it runs every routine on the calling
// thread), or when the room left holds another buffer. Counts nothing.
bool hostBlasHasRoom(unsigned workers);

// A routine of the host library running on this thread: counted while it
// runs, so that the buffers its calls leave behind are known (the most
// routines that ran at once).
class HostBlasRun {
    unsigned now_ = 0;  // its place among those running; 0 when not entered

  public:
    // Counts the routine in, its room decided before (hostBlasHasRoom).
    HostBlasRun();
    // Decides and counts at once (two threads that enter together are not
    // both given the room of one buffer): entered() when hostBlasHasRoom
    // (workers) holds; otherwise nothing is counted.
    explicit HostBlasRun(unsigned workers);
    ~HostBlasRun();
    HostBlasRun(const HostBlasRun &) = delete;
    HostBlasRun &operator=(const HostBlasRun &) = delete;

    bool entered() const { return now_ != 0; }
};

// The address space the host library's worker threads (workers of them)
// are still to map as they start, and can: each maps its buffer as the
// program is loaded, while the program runs on, and a start fitted to the
// room must leave theirs. The buffers mapped so far
// are read from /proc/self/maps (the library maps them side by side, so a
// run of them is one mapping of a whole number of buffers); those of the
// calling threads are counted apart. A worker that finds no room keeps
// trying, so no more is still to come than whole buffers fit in free bytes.
size_t hostBlasWorkerBytesToCome(unsigned workers, size_t free);

// The text of a refusal of a host library routine for want of room: what
// the library maps, and the limit with the room left
// (addressLimitNote()).
std::string hostBlasRefusal();

}  // namespace common
