// Device queries and selection of the simulated devices.
#include <cstdlib>
#include <cstring>

#include "state.hpp"

using cudahost::Runtime;
using cudahost::runtimeCall;

namespace {

// Maps an attribute to its value in the device record. Zero is a valid answer for several
// attributes, so an unknown one is reported through known and not through the returned value.
int attributeOf(const cudaDeviceProp &p, const cudahost::DeviceConfig &c, cudaDeviceAttr attr,
                bool &known) {
    known = true;
    switch (attr) {
        case cudaDevAttrMaxThreadsPerBlock:
            return p.maxThreadsPerBlock;
        case cudaDevAttrMaxBlockDimX:
            return p.maxThreadsDim[0];
        case cudaDevAttrMaxBlockDimY:
            return p.maxThreadsDim[1];
        case cudaDevAttrMaxBlockDimZ:
            return p.maxThreadsDim[2];
        case cudaDevAttrMaxGridDimX:
            return p.maxGridSize[0];
        case cudaDevAttrMaxGridDimY:
            return p.maxGridSize[1];
        case cudaDevAttrMaxGridDimZ:
            return p.maxGridSize[2];
        case cudaDevAttrMaxSharedMemoryPerBlock:
            // The size fields are wider than the int of the attribute interface. The values set in
            // makeDevice fit: 48 * 1024 is 49152, and the largest, memPitch, is exactly
            // 2147483647.
            return int(p.sharedMemPerBlock);
        case cudaDevAttrTotalConstantMemory:
            return int(p.totalConstMem);
        case cudaDevAttrWarpSize:
            return p.warpSize;
        case cudaDevAttrMaxPitch:
            return int(p.memPitch);
        case cudaDevAttrMaxRegistersPerBlock:
            return p.regsPerBlock;
        case cudaDevAttrClockRate:
            // Read from the config record, whereas the other cases take a property or a constant.
            return c.clockRateKHz;
        case cudaDevAttrMultiProcessorCount:
            return p.multiProcessorCount;
        case cudaDevAttrIntegrated:
            return p.integrated;
        case cudaDevAttrConcurrentKernels:
            return p.concurrentKernels;
        case cudaDevAttrEccEnabled:
            return p.ECCEnabled;
        case cudaDevAttrPciBusId:
            return p.pciBusID;
        case cudaDevAttrPciDeviceId:
            return p.pciDeviceID;
        case cudaDevAttrMemoryClockRate:
            return 5000000;
        case cudaDevAttrGlobalMemoryBusWidth:
            return p.memoryBusWidth;
        case cudaDevAttrL2CacheSize:
            return p.l2CacheSize;
        case cudaDevAttrMaxThreadsPerMultiProcessor:
            return p.maxThreadsPerMultiProcessor;
        case cudaDevAttrAsyncEngineCount:
            return p.asyncEngineCount;
        case cudaDevAttrUnifiedAddressing:
            return p.unifiedAddressing;
        case cudaDevAttrComputeCapabilityMajor:
            return p.major;
        case cudaDevAttrComputeCapabilityMinor:
            return p.minor;
        case cudaDevAttrMaxSharedMemoryPerMultiprocessor:
            return int(p.sharedMemPerMultiprocessor);
        case cudaDevAttrMaxSharedMemoryPerBlockOptin:
            return int(p.sharedMemPerBlockOptin);
    }
    // Reached only by attribute values without a case above, since each case returns.
    // cudaDeviceGetAttribute then ignores the 0 and fails the call.
    known = false;
    return 0;
}

}  // namespace

extern "C" {

cudaError_t cudaGetDeviceCount(int *count) {
    return runtimeCall([&](Runtime &rt) {
        if (!count) return cudaErrorInvalidValue;
        *count = 0;
        // The count is zeroed before this test, so a caller that ignores the status still sees no
        // devices. A settings text that failed to parse surfaces here, through the status put in
        // by configFromEnvironment.
        if (rt.config.deviceCountStatus != cudaSuccess) return rt.config.deviceCountStatus;
        *count = int(rt.devices.size());
        return cudaSuccess;
    });
}

cudaError_t cudaGetDeviceProperties(cudaDeviceProp *prop, int device) {
    return runtimeCall([&](Runtime &rt) {
        if (!prop) return cudaErrorInvalidValue;
        if (!rt.validDevice(device)) return cudaErrorInvalidDevice;
        const auto &d = rt.devices[device];
        // A status set with the props key fails the query for this device alone and leaves the
        // caller's struct untouched. The index must be validated first, as d refers into the
        // device list.
        if (d.config.propertiesStatus != cudaSuccess) return d.config.propertiesStatus;
        *prop = d.props;
        return cudaSuccess;
    });
}

// Does not consult propertiesStatus, so attributes stay readable on a device whose property query
// is set to fail. The output is written only once the attribute is known.
cudaError_t cudaDeviceGetAttribute(int *value, cudaDeviceAttr attr, int device) {
    return runtimeCall([&](Runtime &rt) {
        if (!value) return cudaErrorInvalidValue;
        if (!rt.validDevice(device)) return cudaErrorInvalidDevice;
        bool known = false;
        int v = attributeOf(rt.devices[device].props, rt.devices[device].config, attr, known);
        if (!known) return cudaErrorInvalidValue;
        *value = v;
        return cudaSuccess;
    });
}

cudaError_t cudaSetDevice(int device) {
    return runtimeCall([&](Runtime &rt) {
        if (!rt.validDevice(device)) return cudaErrorInvalidDevice;
        cudaError_t status = rt.devices[device].config.setDeviceStatus;
        // The selection moves only on success; after an invalid index or a configured failure the
        // previous device stays current.
        if (status == cudaSuccess) rt.setCurrent(device);
        return status;
    });
}

cudaError_t cudaGetDevice(int *device) {
    return runtimeCall([&](Runtime &rt) {
        if (!device) return cudaErrorInvalidValue;
        // Without devices there is no meaningful current index, so the call fails and the output
        // is not written.
        if (rt.devices.empty()) return cudaErrorNoDevice;
        *device = rt.current();
        return cudaSuccess;
    });
}

// Takes the runtime lock itself and needs no device, so the version can be read even when the
// device list is empty. Only the null argument is recorded as an error.
cudaError_t cudaRuntimeGetVersion(int *version) {
    std::lock_guard<std::recursive_mutex> lock(cudahost::runtime().mutex);
    if (!version) return cudahost::runtime().record(cudaErrorInvalidValue);
    *version = cudahost::runtime().config.runtimeVersion;
    return cudaSuccess;
}

cudaError_t cudaDriverGetVersion(int *version) {
    std::lock_guard<std::recursive_mutex> lock(cudahost::runtime().mutex);
    if (!version) return cudahost::runtime().record(cudaErrorInvalidValue);
    *version = cudahost::runtime().config.driverVersion;
    return cudaSuccess;
}

// Runs what the current device has queued and reports its failure.
cudaError_t cudaDeviceSynchronize(void) {
    return runtimeCall([](Runtime &rt) {
        // The empty test comes first because drain needs an existing device to work on.
        return rt.devices.empty() ? cudaErrorNoDevice : rt.drain(rt.current());
    });
}

// Frees the current device's memory and streams and clears a sticky error.
cudaError_t cudaDeviceReset(void) {
    Runtime &rt = cudahost::runtime();
    std::lock_guard<std::recursive_mutex> lock(rt.mutex);
    if (rt.devices.empty()) return rt.record(cudaErrorNoDevice);
    // Queued work is dropped, not run, and this happens before the memory and streams it may refer
    // to are released below.
    rt.devices[rt.current()].queue.clear();
    for (auto it = rt.allocations.begin(); it != rt.allocations.end();) {
        // The map is keyed by address, which is why the key is what gets freed. Entries of other
        // devices stay, and erase returns the next entry, so the iterator advances only in the
        // other branch.
        if (it->second.device == rt.current()) {
            std::free(reinterpret_cast<void *>(it->first));
            it = rt.allocations.erase(it);
        } else {
            ++it;
        }
    }
    // Matches the loop above: with no allocation left on the device, its usage count must return
    // to zero.
    rt.devices[rt.current()].used = 0;
    for (auto it = rt.streams.begin(); it != rt.streams.end();) {
        if ((*it)->device == rt.current()) {
            // The list owns its streams, so each is deleted before its entry goes. Handles to them
            // that a caller still holds are invalid from here on.
            delete *it;
            it = rt.streams.erase(it);
        } else {
            ++it;
        }
    }
    rt.clearStickyError();
    // Clears the last error too, so a failure from before the reset is not reported after it. The
    // device selection and the configured statuses are left as they were.
    rt.lastError() = cudaSuccess;
    return cudaSuccess;
}

}  // extern "C"
