// The block scheduler. All threads of a block are fibers of the launching
// host thread. A pass resumes every runnable thread, which runs until it
// returns or waits at a barrier or a warp operation. After the pass, warp
// groups whose lanes have all arrived are released with the values they
// exchanged; when every thread still running waits at the block barrier, the
// barrier opens. Threads that have returned count as arrived everywhere.
#include "fibers.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <boost/context/detail/fcontext.hpp>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <vector>

#include "cudahost/device.hpp"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#define QL_FIBER_ANNOTATIONS 1
#endif

uint3 threadIdx;
uint3 blockIdx;
dim3 blockDim;
dim3 gridDim;

namespace cudahost {
namespace {

namespace ctx = boost::context::detail;

constexpr size_t stackBytes = 256 * 1024;
constexpr unsigned lanes = 32;

alignas(256) unsigned char dynamicShared[48 * 1024];

// Fiber stacks, mapped on first need and kept for later launches.
class StackPool {
   public:
    StackPool() : page_(size_t(sysconf(_SC_PAGESIZE))) {}
    ~StackPool() {
        for (void *s : stacks_) munmap(s, stackBytes);
    }
    StackPool(const StackPool &) = delete;
    StackPool &operator=(const StackPool &) = delete;

    // The top of stack i, or null when no memory can be mapped. Tops are
    // staggered by cache lines: stacks a power of two apart would otherwise
    // share their cache sets and evict each other at every switch.
    void *top(size_t i) {
        while (stacks_.size() <= i) {
            void *s = mmap(nullptr, stackBytes, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
            if (s == MAP_FAILED) return nullptr;
            mprotect(s, page_, PROT_NONE);  // guard page below the stack
            stacks_.push_back(s);
        }
        return static_cast<unsigned char *>(stacks_[i]) + stackBytes - stagger(i);
    }
    size_t usable(size_t i) const { return stackBytes - page_ - stagger(i); }
    void *bottom(size_t i) const { return static_cast<unsigned char *>(stacks_[i]) + page_; }

   private:
    static size_t stagger(size_t i) { return (i * 17 % 64) * 64; }

    size_t page_;
    std::vector<void *> stacks_;
};

// With AddressSanitizer, every switch of stacks is announced, so that it
// checks accesses and unwinds exceptions against the stack that runs; a
// reused fiber stack is cleared of the marks its earlier frames left.
#ifdef QL_FIBER_ANNOTATIONS
void startSwitch(void **fake, const void *bottom, size_t size) {
    __sanitizer_start_switch_fiber(fake, bottom, size);
}
void finishSwitch(void *fake, const void **bottom, size_t *size) {
    __sanitizer_finish_switch_fiber(fake, bottom, size);
}
void clearStack(void *bottom, size_t size) { __asan_unpoison_memory_region(bottom, size); }
#else
void startSwitch(void **, const void *, size_t) {}
void finishSwitch(void *, const void **, size_t *) {}
void clearStack(void *, size_t) {}
#endif

enum class State : uint8_t { NotStarted, Runnable, AtBarrier, AtWarp, Done };

struct Thread {
    ctx::fcontext_t context;  // where a suspended thread resumes
    unsigned stack;           // the stack its fiber runs on
    State state;
    bool predicate;
    uint3 index;
    unsigned mask;
    int source;
    unsigned long long offered;
    detail::WarpResult received;
};

// What a fiber tells the scheduler when it hands control back.
enum class Handback { Suspended, Idle };

// Threads run on worker fibers. A worker runs not-yet-started threads one
// after another until one of them waits; that thread keeps the fiber, and
// the next thread starts on a fresh worker. Kernels without barriers thus
// run a whole block on one fiber with two context switches.
class BlockRunner {
   public:
    cudaError_t run(const LaunchConfig &config, ThreadBody body, void *context,
                    std::string &diagnostic);

    detail::BarrierResult barrier(int predicate);
    detail::WarpResult exchange(unsigned mask, unsigned long long value, int source, bool predicate);
    [[noreturn]] void fail(const char *why);

   private:
    cudaError_t runBlock(std::string &diagnostic);
    bool startWorker(std::string &diagnostic);
    void enter(ctx::fcontext_t target);
    void suspend();
    bool releaseWarps();
    bool releaseBarrier();
    void runThreads();
    [[noreturn]] void retire();
    static void worker(ctx::transfer_t from);

    StackPool stacks_;
    std::vector<Thread> threads_;
    std::vector<unsigned> freeStacks_;
    unsigned count_ = 0;
    unsigned current_ = 0;
    unsigned nextStart_ = 0;     // the first thread not started yet
    unsigned workerStack_ = 0;   // the stack of the fiber running now
    ctx::fcontext_t scheduler_ = nullptr;
    ThreadBody body_ = nullptr;
    void *context_ = nullptr;
    detail::BarrierResult opened_{0, 0};
    const char *failure_ = nullptr;
    const void *schedulerBottom_ = nullptr;  // the launching thread's stack
    size_t schedulerSize_ = 0;
    unsigned atBarrier_ = 0, atWarp_ = 0, done_ = 0;  // threads in each waiting state
};

BlockRunner runner;
bool running = false;

void BlockRunner::worker(ctx::transfer_t from) {
    auto *self = static_cast<BlockRunner *>(from.data);
    finishSwitch(nullptr, &self->schedulerBottom_, &self->schedulerSize_);
    self->scheduler_ = from.fctx;
    self->runThreads();
    self->retire();
}

void BlockRunner::runThreads() {
    while (nextStart_ < count_ && !failure_) {
        current_ = nextStart_++;
        Thread &t = threads_[current_];
        t.state = State::Runnable;
        t.stack = workerStack_;
        threadIdx = t.index;
        try {
            body_(context_);
        } catch (...) {
            failure_ = "a thread threw an exception";
        }
        threads_[current_].state = State::Done;
        ++done_;
    }
}

void BlockRunner::retire() {
    startSwitch(nullptr, schedulerBottom_, schedulerSize_);  // this fiber ends
    ctx::jump_fcontext(scheduler_, reinterpret_cast<void *>(Handback::Idle));
    __builtin_unreachable();
}

// Runs a fiber until it hands back; a suspended thread keeps its context, an
// idle worker gives its stack back.
void BlockRunner::enter(ctx::fcontext_t target) {
    void *fake = nullptr;
    startSwitch(&fake, stacks_.bottom(workerStack_), stacks_.usable(workerStack_));
    ctx::transfer_t back = ctx::jump_fcontext(target, this);
    finishSwitch(fake, nullptr, nullptr);
    if (static_cast<Handback>(reinterpret_cast<uintptr_t>(back.data)) == Handback::Suspended)
        threads_[current_].context = back.fctx;
    else
        freeStacks_.push_back(workerStack_);
}

void BlockRunner::suspend() {
    void *fake = nullptr;
    startSwitch(&fake, schedulerBottom_, schedulerSize_);
    ctx::transfer_t back = ctx::jump_fcontext(scheduler_, reinterpret_cast<void *>(Handback::Suspended));
    finishSwitch(fake, &schedulerBottom_, &schedulerSize_);
    scheduler_ = back.fctx;
    threadIdx = threads_[current_].index;
}

void BlockRunner::fail(const char *why) {
    failure_ = why;
    threads_[current_].state = State::Done;
    ++done_;
    retire();
}

detail::BarrierResult BlockRunner::barrier(int predicate) {
    Thread &t = threads_[current_];
    t.state = State::AtBarrier;
    t.predicate = predicate != 0;
    ++atBarrier_;
    suspend();
    return opened_;
}

detail::WarpResult BlockRunner::exchange(unsigned mask, unsigned long long value, int source,
                                         bool predicate) {
    Thread &t = threads_[current_];
    t.state = State::AtWarp;
    ++atWarp_;
    t.mask = mask;
    t.offered = value;
    t.source = source;
    t.predicate = predicate;
    suspend();
    return threads_[current_].received;
}

bool BlockRunner::releaseWarps() {
    if (atWarp_ == 0) return false;
    bool released = false;
    for (unsigned base = 0; base < count_; base += lanes) {
        unsigned n = count_ - base < lanes ? count_ - base : lanes;
        unsigned live = 0, waiting = 0;
        for (unsigned l = 0; l < n; ++l) {
            State s = threads_[base + l].state;
            if (s != State::Done) live |= 1u << l;
            if (s == State::AtWarp) waiting |= 1u << l;
        }
        unsigned pending = waiting;
        while (pending) {
            unsigned lane = unsigned(__builtin_ctz(pending));
            unsigned group = (threads_[base + lane].mask & live) | (1u << lane);
            if (group & ~waiting) {  // a lane of the group is elsewhere
                pending &= ~(1u << lane);
                continue;
            }
            unsigned ballot = 0;
            for (unsigned m = group; m; m &= m - 1)
                if (threads_[base + __builtin_ctz(m)].predicate) ballot |= m & (~m + 1);
            for (unsigned m = group; m; m &= m - 1) {
                Thread &t = threads_[base + __builtin_ctz(m)];
                int src = t.source;
                bool fromPeer = src >= 0 && src < int(n) && (group >> src & 1u);
                t.received = {fromPeer ? threads_[base + src].offered : t.offered, ballot, group};
                t.state = State::Runnable;
                --atWarp_;
            }
            pending &= ~group;
            waiting &= ~group;
            released = true;
        }
    }
    return released;
}

bool BlockRunner::releaseBarrier() {
    if (atBarrier_ == 0 || atBarrier_ + done_ != count_) return false;
    int yes = 0;
    for (auto &t : threads_) {
        if (t.state != State::AtBarrier) continue;
        yes += t.predicate;
        t.state = State::Runnable;
    }
    opened_ = {yes, int(atBarrier_)};
    atBarrier_ = 0;
    return true;
}

bool BlockRunner::startWorker(std::string &diagnostic) {
    unsigned stack = freeStacks_.back();
    freeStacks_.pop_back();
    void *top = stacks_.top(stack);
    if (!top) {
        diagnostic = "no memory for the thread stacks";
        return false;
    }
    workerStack_ = stack;
    clearStack(stacks_.bottom(stack), stacks_.usable(stack));
    enter(ctx::make_fcontext(top, stacks_.usable(stack), &BlockRunner::worker));
    return true;
}

cudaError_t BlockRunner::runBlock(std::string &diagnostic) {
    atBarrier_ = atWarp_ = done_ = 0;
    nextStart_ = 0;
    freeStacks_.clear();
    for (unsigned i = count_; i-- > 0;) freeStacks_.push_back(i);
    Thread *t = threads_.data();
    for (unsigned z = 0; z < blockDim.z; ++z)
        for (unsigned y = 0; y < blockDim.y; ++y)
            for (unsigned x = 0; x < blockDim.x; ++x, ++t) {
                t->state = State::NotStarted;
                t->index = uint3{x, y, z};
            }
    // At most one worker per thread exists, so a free stack is always there.
    while (nextStart_ < count_ && !failure_)
        if (!startWorker(diagnostic)) return cudaErrorLaunchOutOfResources;
    for (;;) {
        if (failure_) {
            diagnostic = failure_;
            return cudaErrorLaunchFailure;
        }
        if (done_ == count_) return cudaSuccess;
        if (!releaseWarps() && !releaseBarrier()) {
            diagnostic = "threads wait at a barrier or warp operation that others never reach";
            return cudaErrorLaunchFailure;
        }
        for (unsigned t = 0; t < count_ && !failure_; ++t) {
            if (threads_[t].state != State::Runnable) continue;
            current_ = t;
            workerStack_ = threads_[t].stack;
            enter(threads_[t].context);
        }
    }
}

cudaError_t BlockRunner::run(const LaunchConfig &config, ThreadBody body, void *context,
                             std::string &diagnostic) {
    body_ = body;
    context_ = context;
    failure_ = nullptr;
    gridDim = config.grid;
    blockDim = config.block;
    count_ = config.block.x * config.block.y * config.block.z;
    threads_.resize(count_);
    for (unsigned z = 0; z < config.grid.z; ++z)
        for (unsigned y = 0; y < config.grid.y; ++y)
            for (unsigned x = 0; x < config.grid.x; ++x) {
                blockIdx = uint3{x, y, z};
                cudaError_t status = runBlock(diagnostic);
                if (status != cudaSuccess) return status;
            }
    return cudaSuccess;
}

}  // namespace

cudaError_t runGrid(const LaunchConfig &config, ThreadBody body, void *context,
                    std::string &diagnostic) {
    running = true;
    cudaError_t status = runner.run(config, body, context, diagnostic);
    running = false;
    return status;
}

bool insideLaunch() { return running; }

void *dynamicSharedMemory() { return dynamicShared; }

namespace detail {

BarrierResult blockBarrier(int predicate) {
    if (!running) return {predicate != 0, 1};
    return runner.barrier(predicate);
}

WarpResult warpExchange(unsigned int mask, unsigned long long value, int sourceLane,
                        bool predicate) {
    if (!running) return {value, predicate ? 1u : 0u, 1u};
    return runner.exchange(mask, value, sourceLane, predicate);
}

void trap() {
    if (!running) std::terminate();
    runner.fail("a thread trapped");
}

}  // namespace detail
}  // namespace cudahost
