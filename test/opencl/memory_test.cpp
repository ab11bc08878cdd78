// Device and pinned memory managers, and the cl_mem handles callers receive.
#include "opencl_test_util.hpp"

#include <Array.hpp>
#include <Param.hpp>
#include <memory.hpp>
#include <platform.hpp>
#include "../common/sanitized.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

using namespace opencl;

namespace {

size_t lockedBuffers() {
    size_t n = 0;
    deviceMemoryInfo(nullptr, nullptr, nullptr, &n);
    return n;
}

size_t memSize(cl_mem mem) {
    size_t size = 0;
    clGetMemObjectInfo(mem, CL_MEM_SIZE, sizeof(size), &size, nullptr);
    return size;
}

}  // namespace

TEST(OpenCLMemory, DeviceBuffersAreRoundedAndReused) {
    EXPECT_EQ(nullptr, allocDeviceBuffer(0));
    EXPECT_NO_THROW(freeDeviceBuffer(nullptr));
    cl::Buffer *a = allocDeviceBuffer(100);
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(1024u, a->getInfo<CL_MEM_SIZE>());
    freeDeviceBuffer(a);
    EXPECT_EQ(a, allocDeviceBuffer(1000));
    freeDeviceBuffer(a);

    const size_t step = memoryStepSize();
    setMemoryStepSize(4096);
    cl::Buffer *b = allocDeviceBuffer(5000);
    EXPECT_EQ(8192u, b->getInfo<CL_MEM_SIZE>());
    freeDeviceBuffer(b);
    setMemoryStepSize(step);
    void *pinned = allocPinned<char>(5000);
    freePinned<char>(pinned);
    void *again = allocPinned<char>(5100);  // still rounds to 1024: same 5120 bytes
    EXPECT_EQ(pinned, again);
    freePinned<char>(again);
}

namespace {

// The bytes the host heap has handed out and not taken back.
long long heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long long>(info.uordblks + info.hblkhd);
}

// Whether the mapping that holds address (per /proc/self/maps) can be read.
bool readableAt(const void *address) {
    std::ifstream maps("/proc/self/maps");
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::string line;
    while (std::getline(maps, line)) {
        std::uintptr_t start = 0, end = 0;
        char perms[5] = {};
        if (std::sscanf(line.c_str(), "%" SCNxPTR "-%" SCNxPTR " %4s", &start, &end, perms) != 3)
            continue;
        if (at >= start && at < end) return perms[0] == 'r';
    }
    return false;
}

// Whether the page at address is still a buffer's, filled with value: mapped,
// readable and holding it. Once unmapped, the place may be mapped again by
// another thread of the process (a large allocation of the runtime's), which
// holds something else or cannot be read.
bool stillFilledWith(void *address, unsigned char value) {
    unsigned char resident = 0;
    if (mincore(address, 1, &resident) != 0) return false;
    return readableAt(address) && *static_cast<volatile unsigned char *>(address) == value;
}

}  // namespace

// A CPU device's buffers lie in whole pages of their own, which the device
// uses in place, and take nothing from the host heap: there, between the
// runtime's small objects that outlive them, the memory of buffers of sizes
// never seen again could neither be reused nor given back. A collection
// unmaps them, the pages kept for later buffers too.
TEST(OpenCLMemory, ACpuDevicesBuffersLieInPagesOfTheirOwn) {
    if (activeDeviceType() != CL_DEVICE_TYPE_CPU || !hostUnifiedMemory(deviceAt(-1)))
        GTEST_SKIP() << "the device is no CPU device";
#if defined(QL_TEST_SANITIZED)
    GTEST_SKIP() << "the sanitizer's allocator is not the host heap";
#endif
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    collectGarbage();
    const long long before = heapInUse();
    std::vector<cl::Buffer *> held;
    std::vector<size_t> sizes;
    long long bytes = 0;
    for (int i = 0; i < 24; i++) {
        // Sizes of whole steps that no earlier buffer had, most not whole pages.
        const size_t size = (size_t(1) << 20) + size_t(i) * 3 * 1024 + 7 * 1024;
        cl::Buffer *buffer = allocDeviceBuffer(static_cast<dim_t>(size));
        activeQueue().enqueueFillBuffer(*buffer, static_cast<cl_uchar>(i + 1), 0, size);
        held.push_back(buffer);
        sizes.push_back(size);
        bytes += static_cast<long long>(size);
    }
    activeQueue().finish();
    EXPECT_LT(heapInUse() - before, bytes / 16);

    std::vector<void *> pages;
    for (size_t i = 0; i < held.size(); i++) {
        auto *host = static_cast<unsigned char *>(held[i]->getInfo<CL_MEM_HOST_PTR>());
        ASSERT_NE(nullptr, host) << i;
        EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(host) % page) << i;
        EXPECT_EQ(i + 1, host[0]) << i;
        EXPECT_EQ(i + 1, host[sizes[i] - 1]) << i;
        pages.push_back(host);
    }
    for (cl::Buffer *buffer : held) freeDeviceBuffer(buffer);
    // The runtime may destroy a buffer, and hand its pages back, a moment
    // after the last release (from the thread that finished its last
    // command): a page still held is looked at again after a collection, for
    // up to five seconds.
    std::vector<size_t> stillHeld;
    for (int attempt = 0; attempt < 500; attempt++) {
        collectGarbage();
        stillHeld.clear();
        for (size_t i = 0; i < pages.size(); i++)
            if (stillFilledWith(pages[i], static_cast<unsigned char>(i + 1)))
                stillHeld.push_back(i);
        if (stillHeld.empty()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(std::vector<size_t>{}, stillHeld) << "buffers whose pages are still mapped";
}

TEST(OpenCLMemory, TypedAllocationCountsElements) {
    size_t before = 0, after = 0;
    deviceMemoryInfo(nullptr, nullptr, &before, nullptr);
    void *p = allocDeviceMemory<cdouble>(128);  // 2048 bytes
    deviceMemoryInfo(nullptr, nullptr, &after, nullptr);
    EXPECT_EQ(before + 2048, after);
    freeDeviceMemory<cdouble>(p);
    EXPECT_GE(maxBufferCount(), 1u);
    EXPECT_GT(maxByteCount(), 0u);
}

TEST(OpenCLMemory, PinnedMemoryIsMappedAndReused) {
    auto *p = static_cast<char *>(allocPinned<char>(1));
    ASSERT_NE(nullptr, p);
    for (int i = 0; i < 1024; i++) p[i] = static_cast<char>(i);  // the whole step is mapped
    freePinned<char>(p);
    EXPECT_EQ(p, allocPinned<char>(1000));
    freePinned<char>(p);
    int local = 0;
    EXPECT_NO_THROW(freePinned<char>(&local));  // never handed out: ignored
}

TEST(OpenCLMemory, CallersReceiveClMemHandles) {
    void *handle = deviceAllocLocked(1);
    ASSERT_NE(nullptr, handle);
    auto mem = static_cast<cl_mem>(handle);
    EXPECT_EQ(1024u, memSize(mem));  // a real cl_mem, not a wrapper address
    EXPECT_NE(nullptr, bufferOfHandle(mem));
    EXPECT_EQ(nullptr, deviceAllocLocked(0));

    // Never adopted by an array, it keeps the owner lock: still in use and
    // not handed out again.
    const size_t used = lockedBuffers();
    deviceFreeLocked(handle);
    EXPECT_EQ(used, lockedBuffers());
    void *other = deviceAllocLocked(1024);
    EXPECT_NE(handle, other);
    deviceFreeLocked(other);
}

TEST(OpenCLMemory, AdoptedAllocationIsReleasedOnceInEitherOrder) {
    for (bool arrayFirst : {true, false}) {
        void *handle = deviceAllocLocked(4 * sizeof(float));
        const size_t used = lockedBuffers();
        {
            Array<float> arr = arrayFromDeviceData<float>(ql::dim4(4, 1, 1, 1), handle);
            Array<float> twice = arrayFromDeviceData<float>(ql::dim4(4, 1, 1, 1), handle);
            EXPECT_EQ(arr.get(), twice.get());  // the library's own record, shared
            if (!arrayFirst) deviceFreeLocked(handle);
            EXPECT_EQ(1u, ocltest::referenceCount(static_cast<cl_mem>(handle)));
        }
        if (arrayFirst) deviceFreeLocked(handle);
        EXPECT_EQ(used - 1, lockedBuffers()) << (arrayFirst ? "array first" : "free first");
        // Cached, not released: the same handle comes back.
        EXPECT_EQ(handle, deviceAllocLocked(4 * sizeof(float)));
        deviceFreeLocked(handle);
    }
}

TEST(OpenCLMemory, ForeignBufferIsReleasedExactlyOnce) {
    cl_int status = 0;
    cl_mem mem = clCreateBuffer(activeContext()(), CL_MEM_READ_WRITE, 64, nullptr, &status);
    ASSERT_EQ(CL_SUCCESS, status);
    clRetainMemObject(mem);  // our own reference, to watch the count
    {
        Array<int> a = arrayFromDeviceData<int>(ql::dim4(16, 1, 1, 1), mem);
        Array<int> b = a;
        Array<int> c = arrayFromDeviceData<int>(ql::dim4(16, 1, 1, 1), mem);
        EXPECT_EQ(2u, ocltest::referenceCount(mem));
    }
    EXPECT_EQ(1u, ocltest::referenceCount(mem));  // the adopted reference went once
    EXPECT_EQ(nullptr, bufferOfHandle(mem));
    clReleaseMemObject(mem);
}

TEST(OpenCLMemory, KernelRecordNeverFreesTheCallersBuffer) {
    cl_int status = 0;
    cl_mem mem = clCreateBuffer(activeContext()(), CL_MEM_READ_WRITE, 64, nullptr, &status);
    const int dims[4] = {16, 1, 1, 1}, strides[4] = {1, 16, 16, 16};
    {
        Param p = makeParam(mem, -1, dims, strides);
        EXPECT_EQ(-1, p.info.offset);
        EXPECT_EQ(mem, (*p.data)());
        Array<int> arr = arrayFromParam<int>(p);
        EXPECT_EQ(0, arr.getOffset());
    }
    EXPECT_EQ(1u, ocltest::referenceCount(mem));
    clReleaseMemObject(mem);
}

TEST(OpenCLMemory, UserLocksKeepBuffersOutOfTheCache) {
    Array<float> arr = emptyArray<float>(ql::dim4(10, 1, 1, 1));
    cl::Buffer *buffer = arr.get();
    auto mem = static_cast<cl_mem>(arr.exclusiveDevicePointer());
    EXPECT_EQ((*buffer)(), mem);
    lockDevicePtr(mem);  // by handle
    const size_t used = lockedBuffers();
    arr = Array<float>(ql::dim4(0, 0, 0, 0));
    EXPECT_EQ(used, lockedBuffers());
    unlockDevicePtr(buffer);  // by the library's pointer
    EXPECT_EQ(used - 1, lockedBuffers());
}

TEST(OpenCLMemory, PrintMemoryInfo) {
    testing::internal::CaptureStdout();
    printMemoryInfo("table", 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(0u, out.find("table\n"));
    EXPECT_NE(std::string::npos,
              out.find("|     POINTER      |    SIZE    |  QL LOCK  | USER LOCK |"));
}

// In the guarded mode (QL_MEM_GUARD, read when a pool is built: each death
// test's own process builds its pools in it) a store outside the bytes asked
// for is found when the buffer is freed: on the device after the work queued
// before the free, in pinned memory before its start as well.
TEST(OpenCLMemoryGuard, AStoreOutsideTheBufferAbortsAtItsFree) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    qltest::ScopedEnv guard("QL_MEM_GUARD", "1");
    const std::vector<unsigned char> zeros(101, 0);
    EXPECT_DEATH(
        {
            cl::Buffer *b = allocDeviceBuffer(100);
            activeQueue().enqueueWriteBuffer(*b, CL_FALSE, 0, zeros.size(), zeros.data());
            freeDeviceBuffer(b);
        },
        "Quelor memory guard: the buffer of 100 bytes at .* was written outside its bytes 0 to "
        "99, as its free found: 1 of the 1024 guard bytes after its end changed, at offsets 100 "
        "to 100");
    EXPECT_DEATH(
        {
            auto *p = static_cast<unsigned char *>(allocPinned<unsigned char>(10));
            p[-1] = 0;
            freePinned<unsigned char>(p);
        },
        "Quelor memory guard: the buffer of 10 bytes at .* 1 of the 256 guard bytes before its "
        "start changed, at offsets -1 to -1");
}
