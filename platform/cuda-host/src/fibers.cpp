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

    // The top of stack i, or null when no memory can be mapped.
    void *top(size_t i) {
        while (stacks_.size() <= i) {
            void *s = mmap(nullptr, stackBytes, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
            if (s == MAP_FAILED) return nullptr;
            mprotect(s, page_, PROT_NONE);  // guard page below the stack
            stacks_.push_back(s);
        }
        return static_cast<unsigned char *>(stacks_[i]) + stackBytes;
    }
    size_t usable() const { return stackBytes - page_; }

   private:
    size_t page_;
    std::vector<void *> stacks_;
};

enum class State : uint8_t { Runnable, AtBarrier, AtWarp, Done };

struct Fiber {
    ctx::fcontext_t context;
    State state;
    bool predicate;
    uint3 index;
    unsigned mask;
    int source;
    unsigned long long offered;
    detail::WarpResult received;
};

class BlockRunner {
   public:
    cudaError_t run(const LaunchConfig &config, ThreadBody body, void *context,
                    std::string &diagnostic);

    detail::BarrierResult barrier(int predicate);
    detail::WarpResult exchange(unsigned mask, unsigned long long value, int source, bool predicate);
    [[noreturn]] void fail(const char *why);

   private:
    cudaError_t runBlock(std::string &diagnostic);
    void resume(unsigned t);
    void suspend();
    bool releaseWarps();
    bool releaseBarrier();
    [[noreturn]] void finishCurrent();
    static void entry(ctx::transfer_t from);

    StackPool stacks_;
    std::vector<Fiber> fibers_;
    unsigned count_ = 0;
    unsigned current_ = 0;
    ctx::fcontext_t scheduler_ = nullptr;
    ThreadBody body_ = nullptr;
    void *context_ = nullptr;
    detail::BarrierResult opened_{0, 0};
    const char *failure_ = nullptr;
};

BlockRunner runner;
bool running = false;

void BlockRunner::entry(ctx::transfer_t from) {
    auto *self = static_cast<BlockRunner *>(from.data);
    self->scheduler_ = from.fctx;
    try {
        self->body_(self->context_);
    } catch (const std::exception &) {
        self->failure_ = "a thread threw an exception";
    } catch (...) {
        self->failure_ = "a thread threw an exception";
    }
    self->finishCurrent();
}

void BlockRunner::finishCurrent() {
    fibers_[current_].state = State::Done;
    ctx::jump_fcontext(scheduler_, nullptr);
    __builtin_unreachable();
}

void BlockRunner::resume(unsigned t) {
    current_ = t;
    threadIdx = fibers_[t].index;
    ctx::transfer_t back = ctx::jump_fcontext(fibers_[t].context, this);
    fibers_[t].context = back.fctx;
}

void BlockRunner::suspend() {
    ctx::transfer_t back = ctx::jump_fcontext(scheduler_, nullptr);
    scheduler_ = back.fctx;
}

void BlockRunner::fail(const char *why) {
    failure_ = why;
    finishCurrent();
}

detail::BarrierResult BlockRunner::barrier(int predicate) {
    Fiber &f = fibers_[current_];
    f.state = State::AtBarrier;
    f.predicate = predicate != 0;
    suspend();
    return opened_;
}

detail::WarpResult BlockRunner::exchange(unsigned mask, unsigned long long value, int source,
                                         bool predicate) {
    Fiber &f = fibers_[current_];
    f.state = State::AtWarp;
    f.mask = mask;
    f.offered = value;
    f.source = source;
    f.predicate = predicate;
    suspend();
    return fibers_[current_].received;
}

bool BlockRunner::releaseWarps() {
    bool released = false;
    for (unsigned base = 0; base < count_; base += lanes) {
        unsigned n = count_ - base < lanes ? count_ - base : lanes;
        unsigned live = 0, waiting = 0;
        for (unsigned l = 0; l < n; ++l) {
            State s = fibers_[base + l].state;
            if (s != State::Done) live |= 1u << l;
            if (s == State::AtWarp) waiting |= 1u << l;
        }
        unsigned pending = waiting;
        while (pending) {
            unsigned lane = unsigned(__builtin_ctz(pending));
            unsigned group = (fibers_[base + lane].mask & live) | (1u << lane);
            if (group & ~waiting) {  // a lane of the group is elsewhere
                pending &= ~(1u << lane);
                continue;
            }
            unsigned ballot = 0;
            for (unsigned m = group; m; m &= m - 1)
                if (fibers_[base + __builtin_ctz(m)].predicate) ballot |= m & (~m + 1);
            for (unsigned m = group; m; m &= m - 1) {
                Fiber &f = fibers_[base + __builtin_ctz(m)];
                int src = f.source;
                bool fromPeer = src >= 0 && src < int(n) && (group >> src & 1u);
                f.received = {fromPeer ? fibers_[base + src].offered : f.offered, ballot, group};
                f.state = State::Runnable;
            }
            pending &= ~group;
            waiting &= ~group;
            released = true;
        }
    }
    return released;
}

bool BlockRunner::releaseBarrier() {
    int arrived = 0, yes = 0;
    for (unsigned t = 0; t < count_; ++t) {
        const Fiber &f = fibers_[t];
        if (f.state == State::Done) continue;
        if (f.state != State::AtBarrier) return false;
        ++arrived;
        yes += f.predicate;
    }
    if (arrived == 0) return false;
    opened_ = {yes, arrived};
    for (auto &f : fibers_)
        if (f.state == State::AtBarrier) f.state = State::Runnable;
    return true;
}

cudaError_t BlockRunner::runBlock(std::string &diagnostic) {
    for (unsigned t = 0; t < count_; ++t) {
        void *top = stacks_.top(t);
        if (!top) {
            diagnostic = "no memory for the thread stacks";
            return cudaErrorLaunchOutOfResources;
        }
        Fiber &f = fibers_[t];
        f.context = ctx::make_fcontext(top, stacks_.usable(), &BlockRunner::entry);
        f.state = State::Runnable;
        f.index = uint3{t % blockDim.x, t / blockDim.x % blockDim.y, t / (blockDim.x * blockDim.y)};
    }
    for (;;) {
        bool alive = false;
        for (unsigned t = 0; t < count_; ++t) {
            if (fibers_[t].state == State::Runnable) resume(t);
            if (failure_) {
                diagnostic = failure_;
                return cudaErrorLaunchFailure;
            }
            alive |= fibers_[t].state != State::Done;
        }
        if (!alive) return cudaSuccess;
        if (releaseWarps() || releaseBarrier()) continue;
        diagnostic = "threads wait at a barrier or warp operation that others never reach";
        return cudaErrorLaunchFailure;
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
    fibers_.resize(count_);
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
