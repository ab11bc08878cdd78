#include "process_exit.hpp"
#include "exit_address_limit.hpp"

#include "err_common.hpp"
#include "thread_state.hpp"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace common {

namespace {

std::atomic<bool> stateGone{false};
std::atomic<bool> mainThreadEnded{false};
void (*finishQueuedWork)() noexcept = nullptr;

pid_t threadId() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

// Where the exit stands, for the entry frame: zero until an exit reaches the
// library, so that a call tests one word.
enum ExitPhase : int {
    kLibraryReached = 1,  // the exiting thread is in the library's handlers
    kInsideCall = 2,      // the exiting thread was inside a call as exit began
};
std::atomic<int> exitPhase{0};
std::atomic<pid_t> exitingThread{0};

}  // namespace

// How deep a thread is in calls of the library. The slots are never freed:
// a thread takes a free one at its first call and frees it as it ends.
struct LibraryCall::Slot {
    std::atomic<int> depth{0};
    std::atomic<bool> taken{true};
    Slot *next = nullptr;
};

namespace {

using CallSlot = LibraryCall::Slot;
std::atomic<CallSlot *> callSlots{nullptr};

CallSlot *takeCallSlot() {
    for (CallSlot *slot = callSlots.load(std::memory_order_acquire); slot; slot = slot->next) {
        bool taken = false;
        if (!slot->taken.load(std::memory_order_relaxed) &&
            slot->taken.compare_exchange_strong(taken, true, std::memory_order_acquire))
            return slot;
    }
    auto *slot = new CallSlot;
    slot->next = callSlots.load(std::memory_order_relaxed);
    while (!callSlots.compare_exchange_weak(slot->next, slot, std::memory_order_release,
                                            std::memory_order_relaxed)) {
    }
    return slot;
}

// A plain pointer has no destructor, so it stays readable through exit.
CallSlot *&thisThreadSlot() {
    thread_local CallSlot *slot = nullptr;
    return slot;
}

// Frees the slot of a thread that ends outside every call (a thread that is
// inside one ends only by exit: its slot keeps its depth). The main
// thread's is kept: its end is the exit, and later handlers call on it.
struct CallSlotRelease {
    ~CallSlotRelease() {
        CallSlot *&slot = thisThreadSlot();
        if (slot == nullptr || slot->depth.load(std::memory_order_relaxed) != 0 ||
            threadId() == ::getpid())
            return;
        slot->taken.store(false, std::memory_order_release);
        slot = nullptr;
    }
};

CallSlot &callSlot() {
    CallSlot *&slot = thisThreadSlot();
    if (slot == nullptr) {
        slot = takeCallSlot();
        thread_local CallSlotRelease release;
        static_cast<void>(release);
    }
    return *slot;
}

void leaveCall(CallSlot &slot) {
    slot.depth.store(slot.depth.load(std::memory_order_relaxed) - 1, std::memory_order_release);
}

// A call that comes once an exit has begun: the exiting thread's own calls
// go on (the frame refuses them once the state is gone) unless it was inside
// a call as exit began; another thread's go on until the exit reaches the
// library, and after that only nested inside a call the exit waits for.
void admitDuringExit(CallSlot &slot, int outerDepth) {
    const int phase = exitPhase.load();
    if (threadId() == exitingThread.load()) {
        if ((phase & kInsideCall) == 0) return;
        leaveCall(slot);
        QL_ERROR(
            "The process is exiting from inside a call of the library on this thread (exit "
            "from a signal handler, or from the device compiler): the call is refused",
            QL_ERR_RUNTIME);
    }
    if ((phase & kLibraryReached) == 0 || outerDepth > 0) return;
    leaveCall(slot);
    // The exit ends the process; nothing of it waits for the main thread.
    if (threadId() == ::getpid())
        for (;;) ::pause();
    QL_ERROR(
        "The process is exiting on another thread and the library's state is going: the call "
        "is refused",
        QL_ERR_RUNTIME);
}

void noteExitingThread() {
    pid_t none = 0;
    exitingThread.compare_exchange_strong(none, threadId());
}

// Raises the soft address-space limit to the hard one (see
// liftAddressLimitAtExit).
void liftAddressLimitForExit() noexcept {
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == limit.rlim_max) return;
    limit.rlim_cur = limit.rlim_max;
    static_cast<void>(setrlimit(RLIMIT_AS, &limit));
}

// Whether this thread's thread-end step waited for every queue, and whether
// the exit waited for calls of other threads (which may have queued more).
thread_local bool queuesFinishedAtThreadEnd = false;
std::atomic<bool> waitedForCalls{false};

void markStateGone() {
    noteExitReachesLibrary();
    const bool finished = queuesFinishedAtThreadEnd && !waitedForCalls.load();
    if ((exitPhase.load() & kInsideCall) == 0 && !insideLibraryCall() && finishQueuedWork &&
        !finished)
        finishQueuedWork();
    stateGone.store(true);
}

}  // namespace

// Registered as the library is loaded: a program that ends before its first
// call, or whose start was refused, ends too.
[[maybe_unused]] const bool liftRegisteredAtLoad = (liftAddressLimitAtExit(), true);

LibraryCall::LibraryCall() : slot_(&callSlot()) {
    CallSlot &slot = *slot_;
    const int depth = slot.depth.load(std::memory_order_relaxed);
    // The outermost call's mark and the exit's look at the phase are ordered
    // against each other (noteExitReachesLibrary): either the exit sees this
    // call, or this call sees the exit.
    if (depth == 0)
        slot.depth.store(1, std::memory_order_seq_cst);
    else
        slot.depth.store(depth + 1, std::memory_order_relaxed);
    if (exitPhase.load(std::memory_order_seq_cst) != 0) admitDuringExit(slot, depth);
}

LibraryCall::~LibraryCall() { leaveCall(*slot_); }

bool insideLibraryCall() noexcept {
    const CallSlot *slot = thisThreadSlot();
    return slot != nullptr && slot->depth.load(std::memory_order_relaxed) > 0;
}

void noteQueuesFinishedAtThreadEnd() noexcept { queuesFinishedAtThreadEnd = true; }

void noteExitReachesLibrary() noexcept {
    noteExitingThread();
    exitPhase.fetch_or(kLibraryReached, std::memory_order_seq_cst);
    // A thread inside a call may hold what the calls of others wait for.
    if ((exitPhase.load() & kInsideCall) != 0 || insideLibraryCall()) return;
    const CallSlot *own = thisThreadSlot();
    for (const CallSlot *slot = callSlots.load(std::memory_order_acquire); slot; slot = slot->next)
        while (slot != own && slot->depth.load(std::memory_order_seq_cst) > 0) {
            waitedForCalls.store(true);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
}

void liftAddressLimitAtExit() noexcept {
    static const bool registered = std::atexit(liftAddressLimitForExit) == 0;
    static_cast<void>(registered);
}

void noteLibraryStarted(void (*finishWork)() noexcept) noexcept {
    finishQueuedWork = finishWork;
    static const bool registered = std::atexit(markStateGone) == 0;
    static_cast<void>(registered);
}

bool libraryStateGone() noexcept { return stateGone.load(std::memory_order_relaxed); }

void refuseWhenStateGone() {
    if (!libraryStateGone()) return;
    if (threadId() != exitingThread.load())
        QL_ERROR(
            "The process is exiting on another thread and the library's state is gone: the "
            "call is refused",
            QL_ERR_RUNTIME);
    QL_ERROR(
        "The process is exiting and the library's state is gone: a call from an atexit "
        "handler registered before the library's first call is refused",
        QL_ERR_RUNTIME);
}

bool noteThreadEnding(bool insideSpan) noexcept {
    const bool inside = insideSpan || insideLibraryCall();
    if (inside) {
        noteExitingThread();
        exitPhase.fetch_or(kInsideCall);
    }
    if (isMainThread()) mainThreadEnded.store(true);
    return inside;
}

bool threadStateGone() noexcept { return mainThreadEnded.load() && isMainThread(); }

void refuseNewKernelWhenStateGone() {
    if (!threadStateGone()) return;
    QL_ERROR(
        "The process is exiting: a kernel that was not built before is not built now, and the "
        "call is refused",
        QL_ERR_RUNTIME);
}

}  // namespace common
