// The stand-in refuses or exposes what a device refuses or races on: a
// missing barrier, stale shared memory, addresses outside device memory, a
// launch over the kernel's bound, unsynchronised blocks, work that is still
// queued, and the per-thread current device and error slot.
#include <atomic>
#include <functional>
#include <set>
#include <stdexcept>
#include <thread>

#include "launch.hpp"
#include "standin.hpp"

namespace {

constexpr unsigned kThreads = 256;

// Thread t writes its slot and reads its left neighbour's; without the
// barrier the neighbour may not have written yet.
template <bool Barrier>
__global__ void readNeighbour(int *out) {
    QL_CUDA_SHARED(int, s, [kThreads]);
    unsigned t = threadIdx.x;
    s[t] = int(t) + 1;
    if (Barrier) __syncthreads();
    out[blockIdx.x * blockDim.x + t] = t ? s[t - 1] : 0;
}

// Counts entries of `out` that differ from what a barrier guarantees, and
// entries that hold the garbage of fresh shared memory.
void countStale(const std::vector<int> &out, int &wrong, int &garbage) {
    wrong = garbage = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        unsigned t = unsigned(i % kThreads);
        wrong += out[i] != (t ? int(t) : 0);
        garbage += out[i] == -1;
    }
}

class Strict : public StandIn {
  protected:
    static void execution(bool random, bool async = false, int workers = 4) {
        cudahost::ExecutionConfig e;
        e.randomOrder = random;
        e.asynchronous = async;
        e.workers = workers;
        cudahost::setExecution(e);
    }
};

TEST_F(Strict, MissingBarrierReadsGarbageInRandomOrderOnly) {
    execution(true);
    DeviceBuffer<int> out(8 * kThreads);
    int wrong = 0, garbage = 0;
    QL_CUDA_LAUNCH(readNeighbour<true>, 8, kThreads, 0, nullptr, out.get());
    ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
    countStale(out.read(), wrong, garbage);
    EXPECT_EQ(wrong, 0) << "with the barrier every neighbour has written";

    QL_CUDA_LAUNCH(readNeighbour<false>, 8, kThreads, 0, nullptr, out.get());
    ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
    countStale(out.read(), wrong, garbage);
    EXPECT_GT(wrong, 0) << "threads must not run in index order";
    EXPECT_EQ(wrong, garbage) << "a stale read sees the garbage of fresh shared memory";

    // The fixed order, for debugging, runs threads in index order.
    execution(false);
    QL_CUDA_LAUNCH(readNeighbour<false>, 8, kThreads, 0, nullptr, out.get());
    ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
    countStale(out.read(), wrong, garbage);
    EXPECT_EQ(wrong, 0);
}

// Writes shared memory of every kind when asked, then reads it back.
__global__ void keepShared(int *out, int write) {
    __shared__ int s[kThreads];
    QL_CUDA_SHARED(int, a, [kThreads]);
    int *d = cuda::kernel::dynamicSharedMemory<int>();
    unsigned t = threadIdx.x;
    if (write) s[t] = a[t] = d[t] = 7;
    __syncthreads();
    out[t] = s[t];
    out[kThreads + t] = d[t];
    out[2 * kThreads + t] = a[t];
}

TEST_F(Strict, SharedMemoryStartsAsGarbageAtEveryLaunch) {
    DeviceBuffer<int> out(3 * kThreads);
    QL_CUDA_LAUNCH(keepShared, 1, kThreads, kThreads * sizeof(int), nullptr, out.get(), 1);
    EXPECT_EQ(out.read(), std::vector<int>(3 * kThreads, 7));
    QL_CUDA_LAUNCH(keepShared, 1, kThreads, kThreads * sizeof(int), nullptr, out.get(), 0);
    EXPECT_EQ(cudaGetLastError(), cudaSuccess);
    EXPECT_EQ(out.read(), std::vector<int>(3 * kThreads, -1))
        << "static and dynamic shared memory must not keep the last launch's values";
}

struct Record {
    int *pointer;
    int count;
};

__global__ void writeThrough(int *p) {
    if (p) p[threadIdx.x] = 1;
}
__global__ void writeRecord(Record r) {
    if (int(threadIdx.x) < r.count) r.pointer[threadIdx.x] = 1;
}

TEST_F(Strict, AddressesOutsideDeviceMemoryFaultTheLaunch) {
    struct Case {
        const char *what;
        std::function<void(int *host, int *device, int *other)> launch;
        cudaError_t status;
    };
    const Case cases[] = {
        {"host pointer",
         [](int *host, int *, int *) { QL_CUDA_LAUNCH(writeThrough, 1, 4, 0, nullptr, host); },
         cudaErrorIllegalAddress},
        {"host pointer in a record",
         [](int *host, int *, int *) {
             QL_CUDA_LAUNCH(writeRecord, 1, 4, 0, nullptr, Record{host, 4});
         },
         cudaErrorIllegalAddress},
        {"memory of another device",
         [](int *, int *, int *other) { QL_CUDA_LAUNCH(writeThrough, 1, 4, 0, nullptr, other); },
         cudaErrorIllegalAddress},
        {"null",
         [](int *, int *, int *) { QL_CUDA_LAUNCH(writeThrough, 1, 4, 0, nullptr, nullptr); },
         cudaSuccess},
        // An empty view may point just past its allocation.
        {"end of an allocation",
         [](int *, int *device, int *) {
             QL_CUDA_LAUNCH(writeRecord, 1, 4, 0, nullptr, Record{device + 4, 0});
         },
         cudaSuccess},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        cudahost::PlatformConfig two;
        two.devices.resize(2);
        cudahost::configure(two);
        int *other = nullptr, *device = nullptr;
        ASSERT_EQ(cudaSetDevice(1), cudaSuccess);
        ASSERT_EQ(cudaMalloc(reinterpret_cast<void **>(&other), 4 * sizeof(int)), cudaSuccess);
        ASSERT_EQ(cudaSetDevice(0), cudaSuccess);
        ASSERT_EQ(cudaMalloc(reinterpret_cast<void **>(&device), 4 * sizeof(int)), cudaSuccess);
        std::vector<int> host(4, 0);
        c.launch(host.data(), device, other);
        EXPECT_EQ(cudaGetLastError(), c.status);
        EXPECT_EQ(host, std::vector<int>(4, 0)) << "the kernel must not reach host memory";
        if (c.status == cudaSuccess) continue;
        // The fault is sticky until the device is reset, as on a device.
        EXPECT_EQ(cudaGetLastError(), c.status);
        void *p = nullptr;
        EXPECT_EQ(cudaMalloc(&p, 16), c.status);
        EXPECT_EQ(cudaDeviceReset(), cudaSuccess);
        EXPECT_EQ(cudaMalloc(&p, 16), cudaSuccess);
        EXPECT_EQ(cudaFree(p), cudaSuccess);
    }
}

__global__ void __launch_bounds__(128) bounded(int *out) { out[threadIdx.x] = 1; }

template <typename T>
__global__ void __launch_bounds__(64, 2) boundedTemplate(T *out) {
    out[threadIdx.x] = T(1);
}

TEST_F(Strict, LaunchOverTheKernelBoundIsRefused) {
    DeviceBuffer<int> out(256);
    DeviceBuffer<float> outF(256);
    struct Case {
        const char *what;
        unsigned threads;
        std::function<void(unsigned)> launch;
        cudaError_t status;
    };
    const Case cases[] = {
        {"128 of 128", 128,
         [&](unsigned n) { QL_CUDA_LAUNCH(bounded, 1, n, 0, nullptr, out.get()); }, cudaSuccess},
        {"256 of 128", 256,
         [&](unsigned n) { QL_CUDA_LAUNCH(bounded, 1, n, 0, nullptr, out.get()); },
         cudaErrorLaunchOutOfResources},
        {"2D 16x8 of 128", 0,
         [&](unsigned) { QL_CUDA_LAUNCH(bounded, 1, dim3(16, 8), 0, nullptr, out.get()); },
         cudaSuccess},
        {"2D 16x9 of 128", 0,
         [&](unsigned) { QL_CUDA_LAUNCH(bounded, 1, dim3(16, 9), 0, nullptr, out.get()); },
         cudaErrorLaunchOutOfResources},
        {"template 64 of 64", 64,
         [&](unsigned n) { QL_CUDA_LAUNCH(boundedTemplate<float>, 1, n, 0, nullptr, outF.get()); },
         cudaSuccess},
        {"template 65 of 64", 65,
         [&](unsigned n) { QL_CUDA_LAUNCH(boundedTemplate<float>, 1, n, 0, nullptr, outF.get()); },
         cudaErrorLaunchOutOfResources},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.launch(c.threads);
        EXPECT_EQ(cudaGetLastError(), c.status);
        EXPECT_EQ(cudaGetLastError(), cudaSuccess) << "the refusal is not sticky";
    }
}

// 40 KiB of static shared memory, in both kinds of variable.
__global__ void bigShared(int *out) {
    __shared__ int s[5 * 1024];
    QL_CUDA_SHARED(int, a, [5 * 1024]);
    s[threadIdx.x] = 1;
    a[threadIdx.x] = 2;
    __syncthreads();
    out[threadIdx.x] = s[(threadIdx.x + 1) % blockDim.x] + a[(threadIdx.x + 2) % blockDim.x];
}

// 49 KiB of static shared memory: more than a block has, without any
// dynamic bytes. The real compiler refuses such a kernel itself, so only
// the stand-in's build has it.
#ifdef CUDAHOST_STANDIN
__global__ void tooMuchShared(int *out) {
    QL_CUDA_SHARED(int, s, [49 * 256]);
    s[threadIdx.x] = 1;
    __syncthreads();
    out[threadIdx.x] = s[(threadIdx.x + 1) % blockDim.x];
}
#endif

TEST_F(Strict, StaticAndDynamicSharedMemoryOver48KiBAreRefused) {
    DeviceBuffer<int> out(kThreads);
    struct Case {
        size_t dynamicBytes;
        cudaError_t status;
    } cases[] = {{8 * 1024, cudaSuccess},
                 {16 * 1024, cudaErrorInvalidValue},
                 {8 * 1024 + 1, cudaErrorInvalidValue}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dynamicBytes);
        QL_CUDA_LAUNCH(bigShared, 1, kThreads, c.dynamicBytes, nullptr, out.get());
        EXPECT_EQ(cudaGetLastError(), c.status);
    }
    QL_CUDA_LAUNCH(keepShared, 1, kThreads, 49 * 1024, nullptr, out.get(), 1);
    EXPECT_EQ(cudaGetLastError(), cudaErrorInvalidValue);
#ifdef CUDAHOST_STANDIN
    QL_CUDA_LAUNCH(tooMuchShared, 1, kThreads, 0, nullptr, out.get());
    EXPECT_EQ(cudaGetLastError(), cudaErrorInvalidValue) << "static shared memory alone";
#endif
}

// Threads below `split` wait at one barrier, the others at another: a
// barrier that not every thread of the block reaches.
__global__ void splitBarrier(int *out, unsigned split) {
    __shared__ int s[kThreads];
    unsigned t = threadIdx.x;
    s[t] = int(t);
    if (t < split) {
        __syncthreads();
        out[t] = s[(t + 1) % blockDim.x];
    } else {
        __syncthreads();
        out[t] = s[t - 1];
    }
}

// The same with the barrier in a loop whose trip count differs per thread.
__global__ void unevenLoop(int *out) {
    unsigned t = threadIdx.x;
    for (unsigned k = 0; k < 1 + t % 2; ++k) __syncthreads();
    __syncthreads();
    out[t] = 1;
}

TEST_F(Strict, BarrierNotReachedByEveryThreadFailsTheLaunch) {
    for (bool random : {true, false}) {
        SCOPED_TRACE(random ? "random order" : "fixed order");
        execution(random);
        DeviceBuffer<int> out(kThreads);
        QL_CUDA_LAUNCH(splitBarrier, 1, kThreads, 0, nullptr, out.get(), kThreads);
        EXPECT_EQ(cudaDeviceSynchronize(), cudaSuccess) << "every thread at the first barrier";
        QL_CUDA_LAUNCH(splitBarrier, 1, kThreads, 0, nullptr, out.get(), 64);
        EXPECT_EQ(cudaDeviceSynchronize(), cudaErrorLaunchFailure);
        EXPECT_EQ(cudaDeviceReset(), cudaSuccess);
        execution(random);
        DeviceBuffer<int> again(kThreads);
        QL_CUDA_LAUNCH(unevenLoop, 2, 64, 0, nullptr, again.get());
        EXPECT_EQ(cudaDeviceSynchronize(), cudaErrorLaunchFailure);
        EXPECT_EQ(cudaDeviceReset(), cudaSuccess);
    }
}

// The host thread that runs each block, where the stand-in runs it.
__device__ unsigned long long hostThreadTag() {
#if defined(CUDAHOST_STANDIN)
    return std::hash<std::thread::id>{}(std::this_thread::get_id());
#else
    return 0;
#endif
}

__global__ void countAll(int *plain, unsigned *exact, unsigned long long *tags) {
    int v = *plain;
    for (volatile int k = 0; k < 200; k = k + 1) {
    }
    *plain = v + 1;
    atomicAdd(exact, 1u);
    if (threadIdx.x == 0) tags[blockIdx.x] = hostThreadTag();
}

TEST_F(Strict, BlocksRunConcurrently) {
    constexpr unsigned blocks = 64, total = blocks * kThreads;
    execution(true, false, 4);
    DeviceBuffer<int> plain(1);
    DeviceBuffer<unsigned> exact(1);
    DeviceBuffer<unsigned long long> tags(blocks);
    bool lost = false;
    std::set<unsigned long long> threads;
    for (int attempt = 0; attempt < 20 && (!lost || threads.size() < 2); ++attempt) {
        ASSERT_EQ(cudaMemset(plain.get(), 0, sizeof(int)), cudaSuccess);
        ASSERT_EQ(cudaMemset(exact.get(), 0, sizeof(unsigned)), cudaSuccess);
        QL_CUDA_LAUNCH(countAll, blocks, kThreads, 0, nullptr, plain.get(), exact.get(),
                       tags.get());
        ASSERT_EQ(cudaGetLastError(), cudaSuccess);
        EXPECT_EQ(exact.read()[0], total) << "atomics must stay exact";
        lost = lost || plain.read()[0] < int(total);
        for (unsigned long long t : tags.read()) threads.insert(t);
    }
    EXPECT_TRUE(lost) << "a non-atomic counter over concurrent blocks must lose updates";
    EXPECT_GT(threads.size(), 1u) << "blocks must run on more than one host thread";
}

__global__ void setTo(int *out, int value) { out[threadIdx.x] = value; }
__global__ void trapping(int *) { __trap(); }

TEST_F(Strict, AsynchronousWorkRunsAndFailsAtSynchronisation) {
    execution(true, true);
    DeviceBuffer<int> out(std::vector<int>(4, 0));
    QL_CUDA_LAUNCH(setTo, 1, 4, 0, nullptr, out.get(), 5);
    EXPECT_EQ(cudaGetLastError(), cudaSuccess);
#if defined(CUDAHOST_STANDIN)
    EXPECT_EQ(out.get()[0], 0) << "queued work must not have run before a synchronisation";
#endif
    EXPECT_EQ(out.read(), std::vector<int>(4, 5)) << "a synchronous copy waits for the kernel";

    // A fault surfaces when the work is waited for, and stays.
    QL_CUDA_LAUNCH(trapping, 1, 1, 0, nullptr, out.get());
    EXPECT_EQ(cudaGetLastError(), cudaSuccess);
    std::vector<int> host(4, 0);
    EXPECT_EQ(
        cudaMemcpyAsync(host.data(), out.get(), sizeof(int) * 4, cudaMemcpyDeviceToHost, nullptr),
        cudaSuccess);
    EXPECT_EQ(cudaStreamSynchronize(nullptr), cudaErrorLaunchFailure);
    EXPECT_EQ(cudaGetLastError(), cudaErrorLaunchFailure);
    EXPECT_EQ(host, std::vector<int>(4, 0)) << "work behind a fault does not run";
    EXPECT_EQ(cudaDeviceReset(), cudaSuccess);

    // So does an address outside device memory.
    QL_CUDA_LAUNCH(setTo, 1, 4, 0, nullptr, host.data(), 9);
    EXPECT_EQ(cudaGetLastError(), cudaSuccess);
    EXPECT_EQ(cudaDeviceSynchronize(), cudaErrorIllegalAddress);
    EXPECT_EQ(host, std::vector<int>(4, 0));
    EXPECT_EQ(cudaDeviceReset(), cudaSuccess);
}

TEST_F(Strict, CurrentDeviceAndErrorSlotArePerHostThread) {
    cudahost::PlatformConfig two;
    two.devices.resize(2);
    cudahost::configure(two);
    constexpr int n = 64;
    std::atomic<int> failures{0};
    auto chain = [&](int device, int value) {
        if (cudaSetDevice(device) != cudaSuccess) return ++failures, void();
        int *p = nullptr;
        std::vector<int> host(n, 0);
        for (int round = 0; round < 50; ++round) {
            int current = -1;
            cudaGetDevice(&current);
            if (current != device) ++failures;
            if (cudaMalloc(reinterpret_cast<void **>(&p), n * sizeof(int)) != cudaSuccess)
                ++failures;
            QL_CUDA_LAUNCH(setTo, 1, n, 0, nullptr, p, value + round);
            if (cudaGetLastError() != cudaSuccess) ++failures;
            cudaMemcpy(host.data(), p, n * sizeof(int), cudaMemcpyDeviceToHost);
            if (host != std::vector<int>(n, value + round)) ++failures;
            cudaFree(p);
        }
    };
    std::thread a(chain, 0, 100), b(chain, 1, 200);
    a.join();
    b.join();
    EXPECT_EQ(failures.load(), 0);

    int current = -1;
    std::thread other([] {
        cudaSetDevice(1);
        QL_CUDA_LAUNCH(setTo, 1, 2048, 0, nullptr, nullptr, 0);  // refused here
    });
    other.join();
    EXPECT_EQ(cudaGetDevice(&current), cudaSuccess);
    EXPECT_EQ(current, 0) << "another thread's cudaSetDevice must not move this one";
    EXPECT_EQ(cudaPeekAtLastError(), cudaSuccess) << "another thread's error is its own";
}

TEST_F(Strict, ExecutionSettingsText) {
    cudahost::ExecutionConfig e = cudahost::parseExecution("order=fixed, seed=7,workers=3,async=1");
    EXPECT_FALSE(e.randomOrder);
    EXPECT_EQ(e.seed, 7u);
    EXPECT_EQ(e.workers, 3);
    EXPECT_TRUE(e.asynchronous);
    cudahost::ExecutionConfig d = cudahost::parseExecution("");
    EXPECT_TRUE(d.randomOrder);
    EXPECT_FALSE(d.asynchronous);
    for (const char *bad : {"order=sideways", "workers=0", "async=yes", "speed=1", "seed=x"})
        EXPECT_THROW(cudahost::parseExecution(bad), std::invalid_argument) << bad;
}

}  // namespace
