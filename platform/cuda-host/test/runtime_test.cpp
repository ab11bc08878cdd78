// The runtime subset on simulated devices: memory bounds, copies in every
// direction, streams, injected statuses, several devices and the settings.
#include <cstdlib>
#include <cstring>

#include "standin.hpp"

namespace {

TEST_F(StandIn, DefaultPlatformHasOneDevice) {
    // The starting values differ from the expected ones, so a call that succeeds without writing
    // its output is caught.
    int count = -1, device = -1, version = 0;
    EXPECT_EQ(cudaGetDeviceCount(&count), cudaSuccess);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(cudaGetDevice(&device), cudaSuccess);
    EXPECT_EQ(device, 0);
    EXPECT_EQ(cudaRuntimeGetVersion(&version), cudaSuccess);
    // CUDA encodes versions as major * 1000 + minor * 10, so 13000 is 13.0.
    EXPECT_EQ(version, 13000);
    cudaDeviceProp prop;
    ASSERT_EQ(cudaGetDeviceProperties(&prop, 0), cudaSuccess);
    EXPECT_EQ(prop.maxThreadsPerBlock, 1024);
    EXPECT_EQ(prop.maxGridSize[1], 65535);
    EXPECT_EQ(prop.warpSize, 32);
    EXPECT_EQ(prop.sharedMemPerBlock, 48u * 1024u);
    // With one device the only valid ordinal is 0, so 1 is the first one past the end.
    EXPECT_EQ(cudaGetDeviceProperties(&prop, 1), cudaErrorInvalidDevice);
    EXPECT_EQ(cudaSetDevice(1), cudaErrorInvalidDevice);
    // A refused call leaves its status in the thread's error slot, where it can be read
    // afterwards.
    EXPECT_EQ(cudaGetLastError(), cudaErrorInvalidDevice);
}

TEST_F(StandIn, StatusNamesAndTexts) {
    EXPECT_STREQ(cudaGetErrorName(cudaErrorMemoryAllocation), "cudaErrorMemoryAllocation");
    EXPECT_STREQ(cudaGetErrorName(cudaErrorDevicesUnavailable), "cudaErrorDevicesUnavailable");
    // The numbers matter as well as the names, because the settings text gives statuses as
    // numbers: SettingsText uses stream=46.
    EXPECT_EQ(int(cudaErrorCudartUnloading), 4);
    EXPECT_EQ(int(cudaErrorDevicesUnavailable), 46);
    // The wording is left open; a text only has to be non-empty and differ between statuses.
    EXPECT_GT(std::strlen(cudaGetErrorString(cudaErrorInvalidConfiguration)), 0u);
    EXPECT_STRNE(cudaGetErrorString(cudaSuccess), cudaGetErrorString(cudaErrorMemoryAllocation));
}

TEST_F(StandIn, CopiesInEveryDirection) {
    const size_t n = 64;
    std::vector<int> a(n), b(n, 0);
    // Each element has its own value, so a shifted or partial copy cannot compare equal.
    for (size_t i = 0; i < n; ++i) a[i] = int(i * 3);
    int *d1 = nullptr, *d2 = nullptr, *pinned = nullptr;
    ASSERT_EQ(cudaMalloc(&d1, n * sizeof(int)), cudaSuccess);
    ASSERT_EQ(cudaMalloc(&d2, n * sizeof(int)), cudaSuccess);
    ASSERT_EQ(cudaMallocHost(&pinned, n * sizeof(int)), cudaSuccess);
    cudaStream_t s;
    ASSERT_EQ(cudaStreamCreate(&s), cudaSuccess);
    const size_t bytes = n * sizeof(int);
    EXPECT_EQ(cudaMemcpy(pinned, a.data(), bytes, cudaMemcpyHostToHost), cudaSuccess);
    // The three copies form a chain from pinned memory through d1 and d2 to b. The comparison
    // after the wait holds only if they ran in the order issued.
    EXPECT_EQ(cudaMemcpyAsync(d1, pinned, bytes, cudaMemcpyHostToDevice, s), cudaSuccess);
    EXPECT_EQ(cudaMemcpyAsync(d2, d1, bytes, cudaMemcpyDeviceToDevice, s), cudaSuccess);
    EXPECT_EQ(cudaMemcpyAsync(b.data(), d2, bytes, cudaMemcpyDeviceToHost, s), cudaSuccess);
    EXPECT_EQ(cudaStreamSynchronize(s), cudaSuccess);
    EXPECT_EQ(b, a);
    EXPECT_EQ(cudaMemsetAsync(d1, 0, bytes, s), cudaSuccess);
    // cudaMemcpyDefault leaves the direction to be worked out from the two pointers.
    EXPECT_EQ(cudaMemcpy(b.data(), d1, bytes, cudaMemcpyDefault), cudaSuccess);
    EXPECT_EQ(b, std::vector<int>(n, 0));
    // cudaMemset fills bytes, not elements: four bytes of 0xff make an int of -1.
    EXPECT_EQ(cudaMemset(d1, 0xff, bytes), cudaSuccess);
    EXPECT_EQ(cudaMemcpy(b.data(), d1, bytes, cudaMemcpyDeviceToHost), cudaSuccess);
    EXPECT_EQ(b, std::vector<int>(n, -1));

    // Pointers on the wrong side, ranges past an allocation, bad directions.
    EXPECT_EQ(cudaMemcpy(a.data(), b.data(), bytes, cudaMemcpyHostToDevice), cudaErrorInvalidValue);
    // Both pointers are device memory, so the named direction does not fit the source.
    EXPECT_EQ(cudaMemcpy(d1, d2, bytes, cudaMemcpyHostToDevice), cudaErrorInvalidValue);
    // Starting one int in leaves 252 of the 256 bytes, too few for the full length.
    EXPECT_EQ(cudaMemcpy(d1 + 1, d2, bytes, cudaMemcpyDeviceToDevice), cudaErrorInvalidValue);
    EXPECT_EQ(cudaMemset(a.data(), 0, bytes), cudaErrorInvalidValue);
    // 7 is not one of the cudaMemcpyKind values, and it gets its own status, unlike a valid kind
    // with the wrong pointers.
    EXPECT_EQ(cudaMemcpy(d1, d2, bytes, cudaMemcpyKind(7)), cudaErrorInvalidMemcpyDirection);
    // Copying zero bytes is a success that does nothing.
    EXPECT_EQ(cudaMemcpy(d1, d2, 0, cudaMemcpyDeviceToDevice), cudaSuccess);
    // Each free accepts only its own kind of memory: a host vector is refused by cudaFree, a
    // device block by cudaFreeHost.
    EXPECT_EQ(cudaFree(a.data()), cudaErrorInvalidValue);
    EXPECT_EQ(cudaFreeHost(d1), cudaErrorInvalidValue);
    // Empties the error slot, which the deliberate refusals above have filled.
    cudaGetLastError();

    EXPECT_EQ(cudaStreamDestroy(s), cudaSuccess);
    EXPECT_EQ(cudaFreeHost(pinned), cudaSuccess);
    EXPECT_EQ(cudaFree(d1), cudaSuccess);
    EXPECT_EQ(cudaFree(d2), cudaSuccess);
    EXPECT_EQ(cudaFree(nullptr), cudaSuccess);
}

TEST_F(StandIn, Copies2DRespectPitches) {
    // Each row holds 8 floats, of which 3 are copied: 12 bytes of width in a pitch of 32.
    const size_t width = 3 * sizeof(float), pitch = 8 * sizeof(float), rows = 4;
    std::vector<float> src(8 * rows), dst(3 * rows, 0.0f);
    for (size_t i = 0; i < src.size(); ++i) src[i] = float(i);
    float *d = nullptr;
    ASSERT_EQ(cudaMalloc(&d, pitch * rows), cudaSuccess);
    EXPECT_EQ(cudaMemcpy2D(d, pitch, src.data(), pitch, width, rows, cudaMemcpyHostToDevice),
              cudaSuccess);
    // The destination pitch equals the width, so the rows arrive packed: src[8], the start of row
    // 1, lands in dst[3].
    EXPECT_EQ(cudaMemcpy2D(dst.data(), width, d, pitch, width, rows, cudaMemcpyDeviceToHost),
              cudaSuccess);
    for (size_t r = 0; r < rows; ++r)
        for (size_t c = 0; c < 3; ++c) EXPECT_EQ(dst[r * 3 + c], src[r * 8 + c]);
    // A pitch of 4 bytes is smaller than the 12-byte width, so rows would overlap, and the copy is
    // refused.
    EXPECT_EQ(cudaMemcpy2D(dst.data(), 4, d, pitch, width, rows, cudaMemcpyDeviceToHost),
              cudaErrorInvalidPitchValue);
    cudaGetLastError();
    EXPECT_EQ(cudaFree(d), cudaSuccess);
}

TEST_F(StandIn, AllocationBeyondDeviceMemoryFails) {
    cudahost::PlatformConfig config;
    config.devices = {device("Small", 1 << 20)};
    cudahost::configure(config);
    void *a = nullptr, *b = nullptr;
    // One byte more than the whole 1 MiB device.
    EXPECT_EQ(cudaMalloc(&a, (1 << 20) + 1), cudaErrorMemoryAllocation);
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(cudaGetLastError(), cudaErrorMemoryAllocation);
    ASSERT_EQ(cudaMalloc(&a, 600 << 10), cudaSuccess);
    size_t free = 0, total = 0;
    EXPECT_EQ(cudaMemGetInfo(&free, &total), cudaSuccess);
    EXPECT_EQ(total, size_t(1) << 20);
    // 1024 KiB less the 600 KiB taken leaves 424 KiB, so allocations are counted at their exact
    // size.
    EXPECT_EQ(free, size_t(424) << 10);
    // 600 KiB no longer fits into the remaining 424 KiB; the same request succeeds below once the
    // first block is freed.
    EXPECT_EQ(cudaMalloc(&b, 600 << 10), cudaErrorMemoryAllocation);
    EXPECT_EQ(cudaFree(a), cudaSuccess);
    EXPECT_EQ(cudaMalloc(&b, 600 << 10), cudaSuccess);
    EXPECT_EQ(cudahost::deviceMemoryInUse(0), size_t(600) << 10);
    EXPECT_EQ(cudaFree(b), cudaSuccess);
    EXPECT_EQ(cudahost::liveAllocations(), 0u);
}

TEST_F(StandIn, InjectedAllocationFailure) {
    void *p = nullptr;
    // The skip of 1 lets one allocation through, and the fault hits the second.
    cudahost::failNext(cudahost::Fault::Allocation, cudaErrorMemoryAllocation, 1);
    EXPECT_EQ(cudaMalloc(&p, 64), cudaSuccess);
    EXPECT_EQ(cudaFree(p), cudaSuccess);  // not an allocation: no effect on the fault
    // Pinned host memory counts as an allocation too, so it meets the fault that cudaMalloc was
    // let past.
    EXPECT_EQ(cudaMallocHost(&p, 64), cudaErrorMemoryAllocation);
    // Peeking leaves the slot as it is, which is why the cudaGetLastError after it still finds the
    // error.
    EXPECT_EQ(cudaPeekAtLastError(), cudaErrorMemoryAllocation);
    EXPECT_EQ(cudaGetLastError(), cudaErrorMemoryAllocation);
    // The fault was used up by the failed call and does not come back.
    EXPECT_EQ(cudaMalloc(&p, 64), cudaSuccess);
    EXPECT_EQ(cudaFree(p), cudaSuccess);
}

TEST_F(StandIn, InjectedCallFailure) {
    // No skip is given, so the very next runtime call takes the fault, whichever call that is.
    cudahost::failNext(cudahost::Fault::Call, cudaErrorDevicesUnavailable);
    cudaStream_t s = nullptr;
    EXPECT_EQ(cudaStreamCreate(&s), cudaErrorDevicesUnavailable);
    EXPECT_EQ(cudaGetLastError(), cudaErrorDevicesUnavailable);
    EXPECT_EQ(cudaStreamCreate(&s), cudaSuccess);
    EXPECT_EQ(cudaStreamDestroy(s), cudaSuccess);
    cudahost::failNext(cudahost::Fault::Call, cudaErrorInvalidValue);
    // Cleared before any runtime call could take it, so the cudaSetDevice below succeeds.
    cudahost::clearFaults();
    EXPECT_EQ(cudaSetDevice(0), cudaSuccess);
}

TEST_F(StandIn, UnavailableDeviceFailsStreamCreation) {
    cudahost::PlatformConfig config;
    config.devices = {device("Busy", 1 << 20), device("Free", 1 << 20)};
    config.devices[0].streamCreateStatus = cudaErrorDevicesUnavailable;
    cudahost::configure(config);
    cudaStream_t s = nullptr;
    // The busy device can still be selected; only creating a stream on it fails.
    EXPECT_EQ(cudaSetDevice(0), cudaSuccess);
    EXPECT_EQ(cudaStreamCreate(&s), cudaErrorDevicesUnavailable);
    EXPECT_EQ(cudaGetLastError(), cudaErrorDevicesUnavailable);
    EXPECT_EQ(cudaSetDevice(1), cudaSuccess);
    // The status belongs to device 0 alone, so the same call works once device 1 is current.
    EXPECT_EQ(cudaStreamCreate(&s), cudaSuccess);
    EXPECT_EQ(cudaStreamDestroy(s), cudaSuccess);
}

TEST_F(StandIn, NoDevice) {
    cudahost::PlatformConfig config;
    config.devices.clear();
    cudahost::configure(config);
    int count = -1;
    // Having no devices is not an error for the count itself, while work that needs a device gets
    // cudaErrorNoDevice.
    EXPECT_EQ(cudaGetDeviceCount(&count), cudaSuccess);
    EXPECT_EQ(count, 0);
    void *p = nullptr;
    EXPECT_EQ(cudaMalloc(&p, 4), cudaErrorNoDevice);
    config.deviceCountStatus = cudaErrorInsufficientDriver;
    // The Runtime holds its own copy of the settings, so a change to config takes effect only
    // through another configure().
    cudahost::configure(config);
    EXPECT_EQ(cudaGetDeviceCount(&count), cudaErrorInsufficientDriver);
    EXPECT_EQ(count, 0);
}

TEST_F(StandIn, TwoDevicesHaveTheirOwnPropertiesAndMemory) {
    cudahost::PlatformConfig config;
    config.devices = {device("Alpha", 1 << 20), device("Beta", 4 << 20)};
    config.devices[1].major = 6;
    config.devices[1].minor = 1;
    config.devices[1].clockRateKHz = 900000;
    config.devices[1].multiProcessors = 3;
    cudahost::configure(config);

    int count = 0;
    ASSERT_EQ(cudaGetDeviceCount(&count), cudaSuccess);
    ASSERT_EQ(count, 2);
    cudaDeviceProp p0, p1;
    ASSERT_EQ(cudaGetDeviceProperties(&p0, 0), cudaSuccess);
    ASSERT_EQ(cudaGetDeviceProperties(&p1, 1), cudaSuccess);
    EXPECT_STREQ(p0.name, "Alpha");
    EXPECT_STREQ(p1.name, "Beta");
    EXPECT_EQ(p1.totalGlobalMem, size_t(4) << 20);
    EXPECT_EQ(p1.major, 6);
    EXPECT_EQ(p1.minor, 1);
    EXPECT_EQ(p1.multiProcessorCount, 3);
    int clock = 0;
    EXPECT_EQ(cudaDeviceGetAttribute(&clock, cudaDevAttrClockRate, 1), cudaSuccess);
    EXPECT_EQ(clock, 900000);
    EXPECT_EQ(cudaDeviceGetAttribute(&clock, cudaDevAttrComputeCapabilityMajor, 0), cudaSuccess);
    // The variable is reused here for the major version: device 0 still has 7, untouched by the 6
    // set on device 1.
    EXPECT_EQ(clock, 7);

    // Filling device 0 leaves device 1's memory alone.
    void *a = nullptr, *b = nullptr;
    ASSERT_EQ(cudaSetDevice(0), cudaSuccess);
    ASSERT_EQ(cudaMalloc(&a, 1 << 20), cudaSuccess);
    // Device 0 is filled to the last byte, so even a single byte is refused.
    EXPECT_EQ(cudaMalloc(&b, 1), cudaErrorMemoryAllocation);
    ASSERT_EQ(cudaSetDevice(1), cudaSuccess);
    size_t free = 0, total = 0;
    EXPECT_EQ(cudaMemGetInfo(&free, &total), cudaSuccess);
    // cudaMemGetInfo reports on the current device, now device 1, which still has all of its 4
    // MiB.
    EXPECT_EQ(free, size_t(4) << 20);
    ASSERT_EQ(cudaMalloc(&b, 3 << 20), cudaSuccess);
    EXPECT_EQ(cudahost::deviceMemoryInUse(0), size_t(1) << 20);
    EXPECT_EQ(cudahost::deviceMemoryInUse(1), size_t(3) << 20);
    // Memory is freed to the device it came from, whichever is current.
    EXPECT_EQ(cudaFree(a), cudaSuccess);
    // Device 1 is current here, yet the memory goes back to device 0.
    EXPECT_EQ(cudahost::deviceMemoryInUse(0), 0u);
    EXPECT_EQ(cudaFree(b), cudaSuccess);
    // Empties the slot that the refused one-byte allocation filled.
    cudaGetLastError();
}

TEST_F(StandIn, SettingsText) {
    // Semicolons separate devices and commas separate the settings of one device. Nothing stands
    // between the two semicolons, which still makes a device with default settings, so the text
    // describes three.
    cudahost::PlatformConfig c = cudahost::parseConfig(
        "name=Alpha Card,memory=512M,cc=6.1,clock=1000,sms=2,stream=46;;name=Gamma,set=101",
        "runtime=7050,driver=8000,count=0");
    ASSERT_EQ(c.devices.size(), 3u);
    EXPECT_EQ(c.devices[0].name, "Alpha Card");
    // The suffix M means MiB: 512 << 20 is 536870912 bytes.
    EXPECT_EQ(c.devices[0].memory, size_t(512) << 20);
    EXPECT_EQ(c.devices[0].major, 6);
    EXPECT_EQ(c.devices[0].minor, 1);
    EXPECT_EQ(c.devices[0].clockRateKHz, 1000);
    EXPECT_EQ(c.devices[0].multiProcessors, 2);
    // stream=46 is read as a status number, the value of cudaErrorDevicesUnavailable; set=101
    // below likewise gives cudaErrorInvalidDevice.
    EXPECT_EQ(c.devices[0].streamCreateStatus, cudaErrorDevicesUnavailable);
    EXPECT_EQ(c.devices[1].name, cudahost::DeviceConfig().name);
    EXPECT_EQ(c.devices[2].setDeviceStatus, cudaErrorInvalidDevice);
    EXPECT_EQ(c.runtimeVersion, 7050);
    EXPECT_EQ(c.driverVersion, 8000);
    EXPECT_TRUE(cudahost::parseConfig("none").devices.empty());
    EXPECT_EQ(cudahost::parseConfig("").devices.size(), 1u);
    // One case for each kind of mistake: a value that is not a number, a cc without its minor
    // part, an unknown key, and a key without a value.
    for (const char *bad : {"memory=lots", "cc=7", "colour=red", "name"})
        EXPECT_THROW(cudahost::parseConfig(bad), std::invalid_argument) << bad;
}

TEST_F(StandIn, SettingsFromTheEnvironment) {
    setenv("QL_CUDAHOST_DEVICES", "name=A;name=B", 1);
    setenv("QL_CUDAHOST_RUNTIME", "runtime=12040", 1);
    // The variables are read during this call, so they must be set before it.
    cudahost::reset();
    // The platform is already built and keeps its two devices; removing the variables now keeps
    // them from reaching a later reset().
    unsetenv("QL_CUDAHOST_DEVICES");
    unsetenv("QL_CUDAHOST_RUNTIME");
    int count = 0, version = 0;
    EXPECT_EQ(cudaGetDeviceCount(&count), cudaSuccess);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(cudaRuntimeGetVersion(&version), cudaSuccess);
    EXPECT_EQ(version, 12040);
}

}  // namespace
