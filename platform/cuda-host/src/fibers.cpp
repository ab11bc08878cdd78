// The block scheduler. The blocks of a launch run concurrently on a pool of
// host threads; all threads of a block are fibers of one host thread. A
// pass resumes every runnable thread, which runs until it returns or waits
// at a barrier or a warp operation. After the pass, warp groups whose lanes
// have all arrived are released with the values they exchanged; when every
// thread still running waits at the block barrier, the barrier opens; when
// they wait at barriers of different places in the source, the block fails
// (a device would let them pass each other or hang). Threads that have
// returned count as arrived everywhere. In the random order, threads start
// and resume in a seeded random order, so a kernel that misses a barrier
// reads what a device could give it; at the start of every block its shared
// memory is filled with garbage.
#include "fibers.hpp"

#include <pthread.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <link.h>

#include <algorithm>
#include <atomic>
#include <boost/context/detail/fcontext.hpp>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <core/address_space.hpp>

#include "cudahost/device.hpp"
#include "kernel_image.hpp"

// gcc names AddressSanitizer with a macro, clang 15 only as a feature.
#if defined(__SANITIZE_ADDRESS__)
#define QL_FIBER_ANNOTATIONS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QL_FIBER_ANNOTATIONS 1
#endif
#endif
#ifdef QL_FIBER_ANNOTATIONS
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif

#if defined(__SANITIZE_THREAD__)
#define QL_THREAD_FIBERS 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QL_THREAD_FIBERS 1
#endif
#endif
#ifdef QL_THREAD_FIBERS
#include <sanitizer/tsan_interface.h>
#endif

__thread __attribute__((tls_model("initial-exec"))) uint3 cudahost::threadIdx;
__thread __attribute__((tls_model("initial-exec"))) uint3 cudahost::blockIdx;
__thread __attribute__((tls_model("initial-exec"))) dim3 cudahost::blockDim;
__thread __attribute__((tls_model("initial-exec"))) dim3 cudahost::gridDim;
__thread __attribute__((tls_model("initial-exec"))) unsigned char *cudahost::blockSharedArena;

namespace cudahost {
namespace {

namespace ctx = boost::context::detail;

// A fiber's stack: 256 KiB, or down to 32 KiB under an address-space limit
// that cannot hold the larger ones (every kernel of the test suite runs on
// stacks of 16 KiB, and fails on 8).
constexpr size_t roomyStackBytes = 256 * 1024;
constexpr size_t leanStackBytes = 32 * 1024;
// What a helper thread maps besides its fiber stacks: its own stack (8 MB by
// default) and the heap arena of 64 MB the C library gives a thread that
// allocates.
constexpr size_t helperThreadBytes = size_t(72) << 20;
// What a block runner maps besides its stacks: the dynamic shared memory and
// the shared arena, with room to spare.
constexpr size_t runnerBytes = size_t(1) << 20;
constexpr unsigned lanes = 32;

constexpr size_t dynamicSharedBytes = 48 * 1024;
constexpr unsigned char poison = 0xff;  // NaN in every float, -1 in every integer

// The small generator of the random order (splitmix64).
class Random {
  public:
    explicit Random(unsigned long long seed) : state_(seed) {}
    unsigned long long next() {
        unsigned long long z = (state_ += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    unsigned below(unsigned n) { return unsigned(next() % n); }

  private:
    unsigned long long state_;
};

// Fiber stacks, mapped on first need and kept for later launches of the
// same stack size.
class StackPool {
  public:
    StackPool() : page_(size_t(sysconf(_SC_PAGESIZE))) {}
    ~StackPool() { release(); }
    StackPool(const StackPool &) = delete;
    StackPool &operator=(const StackPool &) = delete;

    // Gives every stack back when later ones take another size; called
    // between blocks, when no fiber runs.
    void fit(size_t bytes) {
        if (bytes == bytes_) return;
        release();
        bytes_ = bytes;
    }

    // The top of stack i, or null when no memory can be mapped. Tops are
    // staggered by cache lines: stacks a power of two apart would otherwise
    // share their cache sets and evict each other at every switch.
    void *top(size_t i) {
        while (stacks_.size() <= i) {
            void *s = mmap(nullptr, bytes_, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
            if (s == MAP_FAILED) return nullptr;
            mprotect(s, page_, PROT_NONE);  // guard page below the stack
            stacks_.push_back(s);
        }
        return static_cast<unsigned char *>(stacks_[i]) + bytes_ - stagger(i);
    }
    size_t usable(size_t i) const { return bytes_ - page_ - stagger(i); }
    void *bottom(size_t i) const { return static_cast<unsigned char *>(stacks_[i]) + page_; }
    size_t stackBytes() const { return bytes_; }

  private:
    static size_t stagger(size_t i) { return (i * 17 % 64) * 64; }
    void release() {
        for (void *s : stacks_) munmap(s, bytes_);
        stacks_.clear();
    }

    size_t page_;
    size_t bytes_ = roomyStackBytes;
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

// With ThreadSanitizer, every fiber stack is one of its fibers and every
// switch is announced just before it happens: the sanitizer then follows the
// accesses of each fiber as those of a thread of its own, ordered by the
// switches, instead of one host thread whose stack keeps changing.
class SanitizerFibers {
#ifdef QL_THREAD_FIBERS
  public:
    SanitizerFibers() = default;
    SanitizerFibers(const SanitizerFibers &) = delete;
    SanitizerFibers &operator=(const SanitizerFibers &) = delete;
    ~SanitizerFibers() {
        for (void *f : stacks_)
            if (f) __tsan_destroy_fiber(f);
    }
    // The fiber of the host thread that runs the block.
    void enterBlock() { scheduler_ = __tsan_get_current_fiber(); }
    void toStack(unsigned i) {
        if (stacks_.size() <= i) stacks_.resize(i + 1, nullptr);
        if (!stacks_[i]) stacks_[i] = __tsan_create_fiber(0);
        __tsan_switch_to_fiber(stacks_[i], 0);
    }
    void toScheduler() { __tsan_switch_to_fiber(scheduler_, 0); }

  private:
    void *scheduler_ = nullptr;
    std::vector<void *> stacks_;
#else
  public:
    void enterBlock() {}
    void toStack(unsigned) {}
    void toScheduler() {}
#endif
};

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
    detail::BarrierSite site;  // the barrier it waits at
};

// What a fiber tells the scheduler when it hands control back.
enum class Handback { Suspended, Idle };

// Threads run on worker fibers. A worker runs not-yet-started threads one
// after another until one of them waits; that thread keeps the fiber, and
// the next thread starts on a fresh worker. Kernels without barriers thus
// run a whole block on one fiber with two context switches.
// What every block of a launch needs to run.
struct BlockWork {
    const LaunchConfig *config;
    const KernelImage *image;
    ThreadBody body;
    void *context;
    bool randomOrder;
    unsigned long long seed;
    size_t stackBytes;
};

struct FreeAligned {
    void operator()(unsigned char *p) const { std::free(p); }
};

class BlockRunner {
  public:
    cudaError_t runBlock(const BlockWork &work, uint3 block, std::string &diagnostic);
    void *dynamicShared() { return dynamicShared_.get(); }
    unsigned char *arena(size_t bytes);
    void fitStacks(size_t bytes) { stacks_.fit(bytes); }

    detail::BarrierResult barrier(int predicate, detail::BarrierSite site);
    detail::WarpResult exchange(unsigned mask, unsigned long long value, int source,
                                bool predicate);
    [[noreturn]] void fail(const char *why);

  private:
    bool startWorker(std::string &diagnostic);
    void enter(ctx::fcontext_t target);
    void suspend();
    bool releaseWarps();
    bool releaseBarrier();
    void runThreads();
    [[noreturn]] void retire();
    static void worker(ctx::transfer_t from);

    std::unique_ptr<unsigned char, FreeAligned> dynamicShared_{
        static_cast<unsigned char *>(std::aligned_alloc(256, dynamicSharedBytes))};
    std::unique_ptr<unsigned char, FreeAligned> arena_;  // the placed static shared variables
    size_t arenaBytes_ = 0;
    StackPool stacks_;
    SanitizerFibers sanitizer_;
    std::vector<Thread> threads_;
    std::vector<unsigned> order_;  // the order in which threads start and resume
    std::vector<unsigned> freeStacks_;
    unsigned count_ = 0;
    unsigned current_ = 0;
    unsigned nextStart_ = 0;    // the first thread not started yet
    unsigned workerStack_ = 0;  // the stack of the fiber running now
    ctx::fcontext_t scheduler_ = nullptr;
    ThreadBody body_ = nullptr;
    void *context_ = nullptr;
    detail::BarrierResult opened_{0, 0};
    const char *failure_ = nullptr;
    std::string failureText_;                // a failure described at run time
    const void *schedulerBottom_ = nullptr;  // the launching thread's stack
    size_t schedulerSize_ = 0;
    unsigned atBarrier_ = 0, atWarp_ = 0, done_ = 0;  // threads in each waiting state
};

thread_local BlockRunner *runner = nullptr;  // the runner of the block this host thread runs

void BlockRunner::worker(ctx::transfer_t from) {
    auto *self = static_cast<BlockRunner *>(from.data);
    finishSwitch(nullptr, &self->schedulerBottom_, &self->schedulerSize_);
    self->scheduler_ = from.fctx;
    self->runThreads();
    self->retire();
}

void BlockRunner::runThreads() {
    while (nextStart_ < count_ && !failure_) {
        current_ = order_[nextStart_++];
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
    sanitizer_.toScheduler();
    ctx::jump_fcontext(scheduler_, reinterpret_cast<void *>(Handback::Idle));
    __builtin_unreachable();
}

// Runs a fiber until it hands back; a suspended thread keeps its context, an
// idle worker gives its stack back.
void BlockRunner::enter(ctx::fcontext_t target) {
    void *fake = nullptr;
    startSwitch(&fake, stacks_.bottom(workerStack_), stacks_.usable(workerStack_));
    sanitizer_.toStack(workerStack_);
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
    sanitizer_.toScheduler();
    ctx::transfer_t back =
        ctx::jump_fcontext(scheduler_, reinterpret_cast<void *>(Handback::Suspended));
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

detail::BarrierResult BlockRunner::barrier(int predicate, detail::BarrierSite site) {
    Thread &t = threads_[current_];
    t.state = State::AtBarrier;
    t.predicate = predicate != 0;
    t.site = site;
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

bool sameSite(const detail::BarrierSite &a, const detail::BarrierSite &b) {
    return a.line == b.line && (a.file == b.file || std::strcmp(a.file, b.file) == 0);
}

std::string siteText(const detail::BarrierSite &s) {
    return std::string(s.file) + ":" + std::to_string(s.line);
}

bool BlockRunner::releaseBarrier() {
    if (atBarrier_ == 0 || atBarrier_ + done_ != count_) return false;
    const Thread *first = nullptr;
    for (const auto &t : threads_) {
        if (t.state != State::AtBarrier) continue;
        if (!first) {
            first = &t;
        } else if (!sameSite(first->site, t.site)) {
            failureText_ = "threads of a block wait at different barriers (thread (" +
                           std::to_string(first->index.x) + ", " + std::to_string(first->index.y) +
                           ", " + std::to_string(first->index.z) + ") at " + siteText(first->site) +
                           ", thread (" + std::to_string(t.index.x) + ", " +
                           std::to_string(t.index.y) + ", " + std::to_string(t.index.z) + ") at " +
                           siteText(t.site) + ")";
            failure_ = failureText_.c_str();
            return true;
        }
    }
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
        diagnostic = "no memory for the thread stacks (one of " +
                     std::to_string(stacks_.stackBytes() >> 10) + " KiB for each of the " +
                     std::to_string(count_) + " threads of a block that wait at a barrier)" +
                     common::addressLimitNote();
        return false;
    }
    workerStack_ = stack;
    clearStack(stacks_.bottom(stack), stacks_.usable(stack));
    enter(ctx::make_fcontext(top, stacks_.usable(stack), &BlockRunner::worker));
    return true;
}

// The arena for a kernel's placed variables, grown to `bytes` on need and
// kept for later launches.
unsigned char *BlockRunner::arena(size_t bytes) {
    if (bytes > arenaBytes_ || !arena_) {
        size_t size = std::max(bytes, arenaAlignment);
        size = (size + arenaAlignment - 1) / arenaAlignment * arenaAlignment;
        arena_.reset(static_cast<unsigned char *>(std::aligned_alloc(arenaAlignment, size)));
        arenaBytes_ = arena_ ? size : 0;
    }
    return arena_.get();
}

cudaError_t BlockRunner::runBlock(const BlockWork &work, uint3 block, std::string &diagnostic) {
    sanitizer_.enterBlock();
    body_ = work.body;
    context_ = work.context;
    failure_ = nullptr;
    blockIdx = block;
    count_ = blockDim.x * blockDim.y * blockDim.z;
    threads_.resize(count_);
    order_.resize(count_);
    for (unsigned i = 0; i < count_; ++i) order_[i] = i;
    Random random(work.seed ^
                  (0x100000001b3ull * (1 + block.x + 65536ull * (block.y + 65536ull * block.z))));
    if (work.randomOrder) {
        for (unsigned i = count_; i > 1; --i) std::swap(order_[i - 1], order_[random.below(i)]);
        std::memset(dynamicShared_.get(), poison, work.config->sharedBytes);
        std::memset(blockSharedArena, poison, work.image->arenaBytes);
        for (const SharedVariable &v : work.image->shared)
            std::memset(threadCopy(v), poison, v.bytes);
    }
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
        if (!startWorker(diagnostic)) return cudaErrorMemoryAllocation;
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
        if (work.randomOrder)
            for (unsigned i = count_; i > 1; --i) std::swap(order_[i - 1], order_[random.below(i)]);
        for (unsigned i = 0; i < count_ && !failure_; ++i) {
            unsigned t = order_[i];
            if (threads_[t].state != State::Runnable) continue;
            current_ = t;
            workerStack_ = threads_[t].stack;
            enter(threads_[t].context);
        }
    }
}

// The blocks of one launch, taken one at a time by every host thread that
// helps to run it; the first failure stops the rest.
struct GridJob {
    BlockWork work;
    unsigned long long blocks;
    unsigned helpersWanted;
    unsigned helpers = 0;
    std::atomic<unsigned long long> next{0};
    std::atomic<bool> failed{false};
    std::mutex mutex;
    cudaError_t status = cudaSuccess;
    std::string diagnostic;
};

// Each host thread's runner, made on its first block. It is freed when the
// thread ends through a key's destructor, not as a thread-local object: the
// main thread's then lives through exit, where the static objects destroyed
// last (the library's memory pools) may still drain queued launches after
// the thread-local objects of that thread are gone.
void freeRunner(void *runner) { delete static_cast<BlockRunner *>(runner); }

pthread_key_t runnerKey() {
    static const pthread_key_t key = [] {
        pthread_key_t made;
        if (pthread_key_create(&made, freeRunner) != 0) std::abort();
        return made;
    }();
    return key;
}

BlockRunner &threadRunner() {
    thread_local BlockRunner *own = nullptr;  // trivially destructible: valid through exit
    if (!own) {
        own = new BlockRunner;
        pthread_setspecific(runnerKey(), own);
    }
    return *own;
}

void runBlocks(GridJob &job) {
    const LaunchConfig &c = *job.work.config;
    BlockRunner &r = threadRunner();
    r.fitStacks(job.work.stackBytes);
    unsigned char *arena = r.arena(job.work.image->arenaBytes);
    if (!arena) {
        std::lock_guard<std::mutex> lock(job.mutex);
        if (job.status == cudaSuccess) {
            job.status = cudaErrorMemoryAllocation;
            job.diagnostic = "no memory for the shared arena" + common::addressLimitNote();
        }
        job.failed = true;
        return;
    }
    runner = &r;
    blockSharedArena = arena;
    gridDim = c.grid;
    blockDim = c.block;
    std::string diagnostic;
    for (;;) {
        unsigned long long i = job.next.fetch_add(1);
        if (i >= job.blocks || job.failed.load()) break;
        uint3 block{unsigned(i % c.grid.x), unsigned(i / c.grid.x % c.grid.y),
                    unsigned(i / c.grid.x / c.grid.y)};
        cudaError_t status = r.runBlock(job.work, block, diagnostic);
        if (status != cudaSuccess) {
            std::lock_guard<std::mutex> lock(job.mutex);
            if (job.status == cudaSuccess) {
                job.status = status;
                job.diagnostic = diagnostic;
            }
            job.failed = true;
        }
    }
    runner = nullptr;
    blockSharedArena = nullptr;
}

// Host threads that wait for launches to help with; they live as long as
// the process.
class BlockPool {
  public:
    // Runs `job` on the calling thread and up to job.helpersWanted helpers.
    void run(GridJob &job) {
        std::unique_lock<std::mutex> launching(launchMutex_, std::try_to_lock);
        if (!launching.owns_lock() || job.helpersWanted == 0) {  // busy: run alone
            runBlocks(job);
            return;
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            startHelpers(job.helpersWanted);
            // A device runs a launch whatever the host's threads: past the
            // process's thread limit the blocks run on the helpers there are,
            // or on the launching thread alone.
            job.helpersWanted = std::min(job.helpersWanted, unsigned(threads_.size()));
            if (job.helpersWanted > 0) {
                job_ = &job;
                ++generation_;
            }
        }
        if (job.helpersWanted > 0) wake_.notify_all();
        runBlocks(job);
        if (job.helpersWanted == 0) return;
        std::unique_lock<std::mutex> lock(mutex_);
        job_ = nullptr;
        done_.wait(lock, [this] { return busy_ == 0; });
    }

  private:
    // Starts helpers up to `wanted`, as many as the system lets it.
    void startHelpers(unsigned wanted) {
        try {
            while (threads_.size() < wanted) threads_.emplace_back([this] { serve(); }).detach();
        } catch (const std::system_error &) {
            // The thread that could not start left threads_ as it was.
        }
    }

    void serve() {
        std::unique_lock<std::mutex> lock(mutex_);
        unsigned long long seen = generation_;
        for (;;) {
            wake_.wait(lock, [&] { return generation_ != seen; });
            seen = generation_;
            GridJob *job = job_;
            if (!job || job->helpers >= job->helpersWanted) continue;
            ++job->helpers;
            ++busy_;
            lock.unlock();
            runBlocks(*job);
            lock.lock();
            --busy_;
            done_.notify_all();
        }
    }

    std::mutex launchMutex_;  // one launch uses the helpers at a time
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::vector<std::thread> threads_;
    GridJob *job_ = nullptr;
    unsigned long long generation_ = 0;
    unsigned busy_ = 0;
};

BlockPool &blockPool() {
    static BlockPool *pool = new BlockPool;  // its threads outlive static destruction
    return *pool;
}

unsigned workerCount(const ExecutionConfig &e) {
    if (e.workers > 0) return unsigned(e.workers);
    unsigned hw = std::thread::hardware_concurrency();
    return std::max(1u, std::min(4u, hw));
}

// The fiber stacks and the host threads (the launching one included) that a
// launch of blocks of `threads` threads is given. Without an address-space
// limit: full stacks and every worker. Under one, what every thread of a
// block waiting at a barrier at once maps in each worker must fit in half
// of the room left (the kernel's own allocations and the host's other
// threads keep the rest): the largest stacks with which every worker fits,
// else the leanest stacks with as many workers as fit, at least one.
struct LaunchRoom {
    size_t stackBytes;
    unsigned workers;
};

LaunchRoom fitToAddressLimit(unsigned long long threads, unsigned workers) {
    const size_t limit = common::addressSpaceLimit();
    if (limit == 0) return {roomyStackBytes, workers};
    const size_t used = common::addressSpaceUsed();
    const size_t room = (used < limit ? limit - used : 0) / 2;
    for (size_t stack = roomyStackBytes; stack >= leanStackBytes; stack /= 2) {
        const size_t runner = size_t(threads) * stack + runnerBytes;
        const size_t fit = runner > room ? 0 : 1 + (room - runner) / (runner + helperThreadBytes);
        if (fit >= workers) return {stack, workers};
        if (stack == leanStackBytes) return {stack, unsigned(std::max<size_t>(fit, 1))};
    }
    return {leanStackBytes, 1};
}

}  // namespace

cudaError_t runGrid(const LaunchConfig &config, const KernelImage &image, ThreadBody body,
                    void *context, const ExecutionConfig &execution, unsigned long long seed,
                    std::string &diagnostic) {
    const LaunchRoom room =
        fitToAddressLimit(1ull * config.block.x * config.block.y * config.block.z,
                          execution.randomOrder ? workerCount(execution) : 1);
    GridJob job;
    job.work =
        BlockWork{&config, &image, body, context, execution.randomOrder, seed, room.stackBytes};
    job.blocks = 1ull * config.grid.x * config.grid.y * config.grid.z;
    unsigned long long helpers = room.workers - 1;
    job.helpersWanted = unsigned(std::min(helpers, job.blocks - 1));
    if (job.helpersWanted == 0)
        runBlocks(job);
    else
        blockPool().run(job);
    diagnostic = job.diagnostic;
    return job.status;
}

bool insideLaunch() { return runner != nullptr; }

void *dynamicSharedMemory() { return runner ? runner->dynamicShared() : nullptr; }

void *unplacedShared(SharedSlot &slot) {
    // Thread-local like a plain __shared__ variable, but on the heap. The
    // table is freed when a thread ends, but for the main thread, whose end
    // is the process's exit: launches from atexit handlers still use it.
    using Table = std::map<const SharedSlot *, std::unique_ptr<unsigned char, FreeAligned>>;
    thread_local Table *own = nullptr;  // trivially destructible: valid through exit
    struct Release {
        ~Release() {
            if (::syscall(SYS_gettid) == ::getpid()) return;
            delete own;
            own = nullptr;
        }
    };
    if (own == nullptr) {
        own = new Table;
        thread_local Release release;
        static_cast<void>(release);
    }
    auto &storage = (*own)[&slot];
    if (!storage) {
        size_t align = std::max(slot.align, alignof(std::max_align_t));
        size_t size = std::max((slot.bytes + align - 1) / align * align, align);
        storage.reset(static_cast<unsigned char *>(std::aligned_alloc(align, size)));
        if (!storage) std::abort();
    }
    return storage.get();
}

namespace detail {

BarrierResult blockBarrier(int predicate, BarrierSite site) {
    if (!runner) return {predicate != 0, 1};
    return runner->barrier(predicate, site);
}

WarpResult warpExchange(unsigned int mask, unsigned long long value, int sourceLane,
                        bool predicate) {
    if (!runner) return {value, predicate ? 1u : 0u, 1u};
    return runner->exchange(mask, value, sourceLane, predicate);
}

void trap() {
    if (!runner) std::terminate();
    runner->fail("a thread trapped");
}

}  // namespace detail
}  // namespace cudahost
