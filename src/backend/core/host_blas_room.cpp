#include "host_blas_room.hpp"

#include "address_space.hpp"

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace common {

namespace {

std::mutex &roomLock() {
    static auto *lock = new std::mutex;
    return *lock;
}

unsigned running = 0;  // routines of the host library running now
unsigned buffers = 0;  // the most that ran at once: buffers the library keeps

// The check, under roomLock(). Each routine running beyond the buffers
// known to exist may still be mapping its own, so the room must hold one
// for each of them besides the new routine's.
bool hasRoom(unsigned workers) {
    const size_t limit = addressSpaceLimit();
    if (limit == 0) return true;
    const unsigned fresh = running < buffers ? 0 : running - buffers + 1;
    // Worker threads that could not map their buffers as they started keep
    // the room below a buffer and would never take the routine's work.
    if (fresh == 0 && workers == 0) return true;
    const size_t used = addressSpaceUsed();
    return used < limit && limit - used >= std::max(fresh, 1u) * kHostBlasBufferRoom;
}

// Counts a routine in, under roomLock(): its place among those running.
unsigned enter() {
    ++running;
    return running;
}

void leave(unsigned now) {
    const std::lock_guard<std::mutex> hold(roomLock());
    buffers = std::max(buffers, now);
    --running;
}

}  // namespace

bool hostBlasHasRoom(unsigned workers) {
    const std::lock_guard<std::mutex> hold(roomLock());
    return hasRoom(workers);
}

HostBlasRun::HostBlasRun() {
    const std::lock_guard<std::mutex> hold(roomLock());
    now_ = enter();
}

HostBlasRun::HostBlasRun(unsigned workers) {
    const std::lock_guard<std::mutex> hold(roomLock());
    if (hasRoom(workers)) now_ = enter();
}

HostBlasRun::~HostBlasRun() {
    if (entered()) leave(now_);
}

namespace {

// The buffers of the host library mapped now: the private writable
// mappings of no file whose length is a whole number of buffers.
size_t mappedBuffers() {
    std::FILE *maps = std::fopen("/proc/self/maps", "r");
    if (maps == nullptr) return 0;
    size_t count = 0;
    char line[512];
    while (std::fgets(line, sizeof line, maps) != nullptr) {
        unsigned long start = 0, end = 0, offset = 0, inode = 0;
        char permissions[8] = {}, device[16] = {};
        int pathAt = 0;
        if (std::sscanf(line, "%lx-%lx %7s %lx %15s %lu %n", &start, &end, permissions, &offset,
                        device, &inode, &pathAt) < 6)
            continue;
        const bool anonymous = inode == 0 && (line[pathAt] == '\n' || line[pathAt] == '\0');
        const size_t length = end - start;
        if (anonymous && std::string(permissions) == "rw-p" && length % kHostBlasBuffer == 0)
            count += length / kHostBlasBuffer;
    }
    std::fclose(maps);
    return count;
}

}  // namespace

size_t hostBlasWorkerBytesToCome(unsigned workers, size_t free) {
    if (workers == 0) return 0;
    unsigned callers = 0;
    {
        const std::lock_guard<std::mutex> hold(roomLock());
        callers = std::max(buffers, running);
    }
    const size_t mapped = mappedBuffers(), owed = size_t(workers) + callers;
    const size_t toCome = mapped < owed ? owed - mapped : 0;
    return std::min(toCome, free / kHostBlasBuffer) * kHostBlasBuffer;
}

std::string hostBlasRefusal() {
    return "out of memory for the host BLAS library (OpenBLAS), which maps a buffer of 128 MB "
           "for each thread that runs its routines and waits for ever where it finds no room for "
           "one" +
           addressLimitNote();
}

}  // namespace common
