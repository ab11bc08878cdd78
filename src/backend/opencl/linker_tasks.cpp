#include "linker_tasks.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <list>
#include <mutex>
#include <set>

#include <poll.h>
#include <pthread.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace opencl {
namespace {

// How often a waiting thread looks whether the work of its hold has
// completed; a link's start wakes it at once.
constexpr int kLookEveryMs = 10;

// PoCL writes the kernel's object file, then makes the linker's output file
// and starts the linker, in the folder it compiles in, under names of this
// form ("tempfile_XXXXXX.so.o", then "tempfile_XXXXXX.so"). The object
// file comes once the code is compiled, the last step before the link that
// takes time: a task given back there is one the linker can start with,
// while another process under the same limits has only the moment of the
// object's write and the compiler driver's start to take it. The output
// file comes later still, but too close to the linker's start for this
// process's waiting thread to end in time on a loaded machine.
constexpr const char kTempPrefix[] = "tempfile_";
constexpr const char kObjectSuffix[] = ".so.o";

bool endsWith(const char *name, const char *suffix) {
    const size_t length = std::strlen(name), tail = std::strlen(suffix);
    return length >= tail && std::strcmp(name + length - tail, suffix) == 0;
}

// The tasks a hold keeps for links not yet started, and the work whose
// completion ends it.
struct Hold {
    std::uint64_t id = 0;
    unsigned owed = 0;
    cl::Event work;
};

struct LinkTasks {
    std::mutex lock;
    int watch = -1;  // an inotify descriptor on the folders below, never closed
    std::set<std::string> folders;
    std::list<Hold> holds;  // oldest first
    std::uint64_t lastId = 0;
    // Waiting threads told to end, which the first of them to look at it
    // does; they are alike, so any of them gives back any hold's task.
    unsigned leaving = 0;

    // Gives back one task of the oldest hold that keeps one: a link has
    // started (the count of tasks kept never exceeds the links still to
    // come, whichever hold they were kept for). A link of work the library
    // holds nothing for gives back nothing.
    void linkStarted() {
        for (Hold &hold : holds)
            if (hold.owed > 0) {
                hold.owed--;
                leaving++;
                return;
            }
    }

    void endHold(Hold &hold) {
        leaving += hold.owed;
        hold.owed = 0;
    }

    // Reads what the folders tell without waiting; allocates nothing.
    void readLinkStarts() {
        alignas(inotify_event) char events[4096];
        for (;;) {
            const ssize_t got = read(watch, events, sizeof events);
            if (got <= 0) return;
            for (ssize_t at = 0; at < got;) {
                const auto *event = reinterpret_cast<const inotify_event *>(events + at);
                at += ssize_t(sizeof(inotify_event) + event->len);
                // Events were lost: links may have started unseen.
                if ((event->mask & IN_Q_OVERFLOW) != 0)
                    for (Hold &hold : holds) endHold(hold);
                if ((event->mask & IN_CREATE) != 0 && event->len > 0 &&
                    std::strncmp(event->name, kTempPrefix, sizeof kTempPrefix - 1) == 0 &&
                    endsWith(event->name, kObjectSuffix))
                    linkStarted();
            }
        }
    }

    // Ends the holds whose work has completed (or failed): their links, if
    // any, have been made.
    void endCompletedWork() {
        for (Hold &hold : holds) {
            if (hold.owed == 0 || hold.work() == nullptr) continue;
            cl_int status = CL_QUEUED;
            if (clGetEventInfo(hold.work(), CL_EVENT_COMMAND_EXECUTION_STATUS, sizeof status,
                               &status, nullptr) != CL_SUCCESS ||
                status <= CL_COMPLETE)
                endHold(hold);
        }
    }

    // Drops the holds that keep nothing, but this thread's last one, which
    // may still be given its work; the events are released here, on a
    // thread of the library's calls, and not on the waiting threads.
    void dropEnded(std::uint64_t keep) {
        holds.remove_if([keep](const Hold &hold) { return hold.owed == 0 && hold.id != keep; });
    }

    // Whether the start of links in folder can be seen.
    bool watches(const std::string &folder) {
        if (folders.count(folder) != 0) return true;
        if (watch < 0) watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (watch < 0) return false;
        if (inotify_add_watch(watch, folder.c_str(), IN_CREATE) < 0) return false;
        folders.insert(folder);
        return true;
    }
};

// Never destroyed: waiting threads may outlive the exit's destructors.
LinkTasks &linkTasks() {
    static auto *tasks = new LinkTasks;
    return *tasks;
}

thread_local std::uint64_t lastHold = 0;

// A waiting thread: it ends when told to (LinkTasks::leaving), and looks
// for link starts and completed work meanwhile. It allocates nothing, so
// that it is given no heap arena of its own.
void *waitForLink(void *) {
    LinkTasks &tasks = linkTasks();
    for (;;) {
        {
            const std::lock_guard<std::mutex> hold(tasks.lock);
            tasks.readLinkStarts();
            tasks.endCompletedWork();
            if (tasks.leaving > 0) {
                tasks.leaving--;
                return nullptr;
            }
        }
        pollfd ready{tasks.watch, POLLIN, 0};
        poll(&ready, 1, kLookEveryMs);
    }
}

Hold *findHold(LinkTasks &tasks, std::uint64_t id) {
    if (id == 0) return nullptr;
    for (Hold &hold : tasks.holds)
        if (hold.id == id) return &hold;
    return nullptr;
}

}  // namespace

int holdLinkTasks(const std::string &folder, unsigned count) {
    LinkTasks &tasks = linkTasks();
    const std::lock_guard<std::mutex> hold(tasks.lock);
    // A hold this thread took for work it never queued keeps nothing more.
    if (Hold *stale = findHold(tasks, lastHold))
        if (stale->work() == nullptr) tasks.endHold(*stale);
    lastHold = 0;
    tasks.dropEnded(0);
    const bool seen = tasks.watches(folder);
    // Made before the threads start, so that none is left waiting for a
    // hold that could not be kept.
    tasks.holds.emplace_back();
    Hold &kept = tasks.holds.back();
    kept.id = ++tasks.lastId;
    pthread_attr_t attributes;
    int failure = pthread_attr_init(&attributes);
    unsigned started = 0;
    if (failure == 0) {
        pthread_attr_setstacksize(&attributes, size_t(1) << 20);
        pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
        for (; started < count; started++) {
            pthread_t thread;
            failure = pthread_create(&thread, &attributes, waitForLink, nullptr);
            if (failure != 0) break;
        }
        pthread_attr_destroy(&attributes);
    }
    kept.owed = started;
    // Not kept where it could not all start, or where nothing would tell
    // when to give the tasks back.
    if (failure != 0 || !seen) {
        tasks.endHold(kept);
        return failure;
    }
    lastHold = kept.id;
    return 0;
}

void linkWorkQueued(const cl::Event &work) noexcept {
    if (lastHold == 0) return;
    LinkTasks &tasks = linkTasks();
    const std::lock_guard<std::mutex> hold(tasks.lock);
    if (Hold *mine = findHold(tasks, lastHold)) mine->work = work;
    lastHold = 0;
}

void releaseLinkTasks() noexcept {
    if (lastHold == 0) return;
    LinkTasks &tasks = linkTasks();
    const std::lock_guard<std::mutex> hold(tasks.lock);
    if (Hold *mine = findHold(tasks, lastHold)) tasks.endHold(*mine);
    lastHold = 0;
}

}  // namespace opencl
