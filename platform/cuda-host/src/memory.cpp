// Device and pinned memory from the host heap, bounded per device, and the
// copies between them. Device pointers are checked against the live
// allocations, so a host pointer passed as device memory (or the reverse)
// is refused as the platform refuses it.
#include <cstdlib>
#include <cstring>

#include "state.hpp"

using cudahost::Runtime;
using cudahost::runtimeCall;

namespace {

// Besides aligning device memory, this is the unit that cudaMalloc rounds sizes up to.
constexpr size_t deviceAlignment = 256;

enum class Side { Host, Device };

// Returns false for cudaMemcpyDefault and for unknown kinds and leaves both sides unset, so
// callers deal with the default kind first.
bool sideOf(cudaMemcpyKind kind, Side &dst, Side &src) {
    switch (kind) {
        case cudaMemcpyHostToHost:
            dst = Side::Host, src = Side::Host;
            return true;
        case cudaMemcpyHostToDevice:
            dst = Side::Device, src = Side::Host;
            return true;
        case cudaMemcpyDeviceToHost:
            dst = Side::Host, src = Side::Device;
            return true;
        case cudaMemcpyDeviceToDevice:
            dst = Side::Device, src = Side::Device;
            return true;
        default:
            return false;
    }
}

// A range given as `side` must be device memory exactly when the side is
// the device; with cudaMemcpyDefault the pointer decides.
bool insideDevice(const Runtime &rt, const void *p) { return rt.findDeviceRange(p, 1) != nullptr; }

Side sideOfPointer(const Runtime &rt, const void *p) {
    return insideDevice(rt, p) ? Side::Device : Side::Host;
}

// The device side needs the whole range to be found as device memory; the host side is refused
// when its first byte is device memory.
bool rangeFits(const Runtime &rt, const void *p, size_t bytes, Side side) {
    if (side == Side::Device) return rt.findDeviceRange(p, bytes) != nullptr;
    return !insideDevice(rt, p);
}

// A copy or set checks its arguments when it is issued; an asynchronous one
// then runs in stream order (queued in the asynchronous mode), a
// synchronous one waits for the queued work first, as it would for a
// device's stream.
cudaError_t issue(Runtime &rt, bool async, cudahost::QueuedWork work) {
    // The result of an asynchronous call is that of queuing the work, or of running it, as submit
    // decides; the argument checks are already done by then.
    if (async) return rt.submit(std::move(work));
    // If the queued work failed, its error is returned and this copy or set does not run.
    if (cudaError_t s = rt.drain(-1)) return s;
    return work();
}

// Shared by the plain and the 2D copies; a plain copy is a single row whose pitches equal its
// width. The order of the checks decides which error a call with several bad arguments gets.
cudaError_t checkedCopy(Runtime &rt, void *dst, size_t dpitch, const void *src, size_t spitch,
                        size_t width, size_t height, cudaMemcpyKind kind, cudaStream_t stream,
                        bool async) {
    if (!rt.validStream(stream)) return cudaErrorInvalidResourceHandle;
    // An empty copy succeeds before its pointers, pitches and kind are looked at, but after the
    // stream is checked.
    if (width == 0 || height == 0) return cudaSuccess;
    if (!dst || !src) return cudaErrorInvalidValue;
    // A pitch smaller than the width would make rows overlap.
    if (width > dpitch || width > spitch) return cudaErrorInvalidPitchValue;
    Side dside, sside;
    if (kind == cudaMemcpyDefault) {
        dside = sideOfPointer(rt, dst);
        sside = sideOfPointer(rt, src);
    } else if (!sideOf(kind, dside, sside)) {
        return cudaErrorInvalidMemcpyDirection;
    }
    // The last row needs only its width, not a full pitch: a pitch of 512, a width of 100 and 3
    // rows span 512 * 2 + 100 = 1124 bytes. The single row of a plain copy spans just its count.
    size_t dspan = dpitch * (height - 1) + width;
    size_t sspan = spitch * (height - 1) + width;
    if (!rangeFits(rt, dst, dspan, dside) || !rangeFits(rt, src, sspan, sside))
        return cudaErrorInvalidValue;
    auto *d = static_cast<unsigned char *>(dst);
    auto *s = static_cast<const unsigned char *>(src);
    // Captures by value, because queued work can run after this function has returned. The checks
    // above are not repeated when it runs.
    return issue(rt, async, [=] {
        for (size_t row = 0; row < height; ++row)
            std::memmove(d + row * dpitch, s + row * spitch, width);
        return cudaSuccess;
    });
}

// Follows checkedCopy: the stream first, then success for an empty range, then the range. A host
// pointer is refused, since only device memory can be set here.
cudaError_t checkedSet(Runtime &rt, void *p, int value, size_t count, cudaStream_t stream,
                       bool async) {
    if (!rt.validStream(stream)) return cudaErrorInvalidResourceHandle;
    if (count == 0) return cudaSuccess;
    if (!rt.findDeviceRange(p, count)) return cudaErrorInvalidValue;
    return issue(rt, async, [=] {
        std::memset(p, value, count);
        return cudaSuccess;
    });
}

// Serves both pinned allocation calls. The output is cleared before anything can fail, so the
// caller finds null after an error and after a request of zero bytes.
cudaError_t hostAllocate(Runtime &rt, void **ptr, size_t size) {
    if (!ptr) return cudaErrorInvalidValue;
    *ptr = nullptr;
    // Comes before the zero size test, so an injected allocation fault can hit an empty request
    // too.
    if (cudaError_t s = rt.takeFault(cudahost::Fault::Allocation)) return s;
    if (size == 0) return cudaSuccess;
    void *p = std::malloc(size);
    if (!p) return cudaErrorMemoryAllocation;
    // cudaFreeHost accepts only the pointers recorded here.
    rt.pinned.insert(p);
    *ptr = p;
    return cudaSuccess;
}

// Checks of a symbol copy in either direction: `other` is the end that is
// not the variable, host memory when `kind` is `hostKind`, device memory for
// a device-to-device copy, and whichever it is for cudaMemcpyDefault.
cudaError_t checkSymbolCopy(const Runtime &rt, const void *other, size_t symbolSize, size_t count,
                            size_t offset, cudaMemcpyKind kind, cudaMemcpyKind hostKind,
                            cudaStream_t stream) {
    if (!rt.validStream(stream)) return cudaErrorInvalidResourceHandle;
    // The accepted kinds are those whose variable end is the device, plus the default; `hostKind`
    // differs between copying to and from the variable.
    if (kind != hostKind && kind != cudaMemcpyDeviceToDevice && kind != cudaMemcpyDefault)
        return cudaErrorInvalidMemcpyDirection;
    // Written so that offset + count cannot overflow. For a 16-byte variable, offset 12 and count
    // 8 fail because 8 > 16 - 12. An empty copy with an offset past the end is refused too.
    if (offset > symbolSize || count > symbolSize - offset) return cudaErrorInvalidValue;
    if (count == 0) return cudaSuccess;
    Side side = kind == hostKind ? Side::Host : Side::Device;
    if (kind == cudaMemcpyDefault) side = sideOfPointer(rt, other);
    return other && rangeFits(rt, other, count, side) ? cudaSuccess : cudaErrorInvalidValue;
}

}  // namespace

namespace cudahost {

// Takes a stream and checks it, but copies before it returns, after all queued work is done.
cudaError_t copyToSymbol(void *symbol, size_t symbolSize, const void *src, size_t count,
                         size_t offset, cudaMemcpyKind kind, cudaStream_t stream) {
    return runtimeCall([&](Runtime &rt) {
        cudaError_t s = checkSymbolCopy(rt, src, symbolSize, count, offset, kind,
                                        cudaMemcpyHostToDevice, stream);
        if (s == cudaSuccess) s = rt.drain(-1);
        // The check lets an empty copy through without looking at `src`, so the pointer is not
        // used in that case.
        if (s == cudaSuccess && count)
            std::memmove(static_cast<unsigned char *>(symbol) + offset, src, count);
        return s;
    });
}

// The reverse of copyToSymbol: here the host end is the destination, so the host kind is
// cudaMemcpyDeviceToHost.
cudaError_t copyFromSymbol(void *dst, const void *symbol, size_t symbolSize, size_t count,
                           size_t offset, cudaMemcpyKind kind, cudaStream_t stream) {
    return runtimeCall([&](Runtime &rt) {
        cudaError_t s = checkSymbolCopy(rt, dst, symbolSize, count, offset, kind,
                                        cudaMemcpyDeviceToHost, stream);
        if (s == cudaSuccess) s = rt.drain(-1);
        // Runs after the drain, so it reads what earlier queued kernels and copies left in the
        // variable.
        if (s == cudaSuccess && count)
            std::memmove(dst, static_cast<const unsigned char *>(symbol) + offset, count);
        return s;
    });
}

}  // namespace cudahost

extern "C" {

// Memory is charged to the device that is current now; cudaFree credits that same device,
// whichever is current then.
cudaError_t cudaMalloc(void **devPtr, size_t size) {
    return runtimeCall([&](Runtime &rt) {
        if (!devPtr) return cudaErrorInvalidValue;
        *devPtr = nullptr;
        if (rt.devices.empty()) return cudaErrorNoDevice;
        if (cudaError_t s = rt.takeFault(cudahost::Fault::Allocation)) return s;
        if (size == 0) return cudaSuccess;
        cudahost::DeviceState &dev = rt.devices[rt.current()];
        // `used` stays within the configured memory, so the subtraction does not wrap, while used
        // + size could.
        if (size > dev.config.memory - dev.used) return cudaErrorMemoryAllocation;
        // aligned_alloc wants a multiple of the alignment: 1000 bytes become 1024. The record and
        // the device's count keep the 1000 that were asked for, so the padding is neither charged
        // nor part of the valid range.
        size_t rounded = (size + deviceAlignment - 1) / deviceAlignment * deviceAlignment;
        void *p = std::aligned_alloc(deviceAlignment, rounded);
        if (!p) return cudaErrorMemoryAllocation;
        rt.allocations[reinterpret_cast<uintptr_t>(p)] = cudahost::Allocation{size, rt.current()};
        dev.used += size;
        *devPtr = p;
        return cudaSuccess;
    });
}

// Null succeeds at once, without waiting for queued work.
cudaError_t cudaFree(void *devPtr) {
    return runtimeCall([&](Runtime &rt) {
        if (!devPtr) return cudaSuccess;
        // Freeing waits for the work that may still use the memory.
        if (cudaError_t s = rt.drain(-1)) return s;
        auto it = rt.allocations.find(reinterpret_cast<uintptr_t>(devPtr));
        // Only the exact start of an allocation is found, so a pointer into its middle or one
        // freed before is refused. A negative device marks a device variable, which did not come
        // from cudaMalloc.
        if (it == rt.allocations.end() || it->second.device < 0) return cudaErrorInvalidValue;
        // Must come before the erase, which would invalidate the iterator; it gives back the same
        // size that cudaMalloc added.
        rt.devices[it->second.device].used -= it->second.size;
        std::free(devPtr);
        rt.allocations.erase(it);
        return cudaSuccess;
    });
}

cudaError_t cudaMallocHost(void **ptr, size_t size) {
    return runtimeCall([&](Runtime &rt) { return hostAllocate(rt, ptr, size); });
}

// The flags are accepted but have no effect; the memory is the same as from cudaMallocHost.
cudaError_t cudaHostAlloc(void **ptr, size_t size, unsigned int) {
    return runtimeCall([&](Runtime &rt) { return hostAllocate(rt, ptr, size); });
}

cudaError_t cudaFreeHost(void *ptr) {
    return runtimeCall([&](Runtime &rt) {
        if (!ptr) return cudaSuccess;
        // Queued copies may still read or write this host memory, so they finish first. If the
        // drain reports an error, the memory stays allocated and recorded.
        if (cudaError_t s = rt.drain(-1)) return s;
        // Erasing is also the test: zero elements removed means the pointer is not a live pinned
        // allocation, so it is not passed to free.
        if (!rt.pinned.erase(ptr)) return cudaErrorInvalidValue;
        std::free(ptr);
        return cudaSuccess;
    });
}

// Free memory is computed from the configured limit and the requested sizes, not from the state of
// the host heap.
cudaError_t cudaMemGetInfo(size_t *free, size_t *total) {
    return runtimeCall([&](Runtime &rt) {
        if (!free || !total) return cudaErrorInvalidValue;
        if (rt.devices.empty()) return cudaErrorNoDevice;
        const cudahost::DeviceState &dev = rt.devices[rt.current()];
        *total = dev.config.memory;
        *free = dev.config.memory - dev.used;
        return cudaSuccess;
    });
}

cudaError_t cudaMemcpy(void *dst, const void *src, size_t count, cudaMemcpyKind kind) {
    return runtimeCall([&](Runtime &rt) {
        // With one row and pitches equal to the count, the pitch check cannot fail.
        return checkedCopy(rt, dst, count, src, count, count, 1, kind, nullptr, false);
    });
}

cudaError_t cudaMemcpyAsync(void *dst, const void *src, size_t count, cudaMemcpyKind kind,
                            cudaStream_t stream) {
    return runtimeCall([&](Runtime &rt) {
        return checkedCopy(rt, dst, count, src, count, count, 1, kind, stream, true);
    });
}

cudaError_t cudaMemcpy2D(void *dst, size_t dpitch, const void *src, size_t spitch, size_t width,
                         size_t height, cudaMemcpyKind kind) {
    return runtimeCall([&](Runtime &rt) {
        return checkedCopy(rt, dst, dpitch, src, spitch, width, height, kind, nullptr, false);
    });
}

cudaError_t cudaMemcpy2DAsync(void *dst, size_t dpitch, const void *src, size_t spitch,
                              size_t width, size_t height, cudaMemcpyKind kind,
                              cudaStream_t stream) {
    return runtimeCall([&](Runtime &rt) {
        return checkedCopy(rt, dst, dpitch, src, spitch, width, height, kind, stream, true);
    });
}

cudaError_t cudaMemset(void *devPtr, int value, size_t count) {
    return runtimeCall(
        [&](Runtime &rt) { return checkedSet(rt, devPtr, value, count, nullptr, false); });
}

cudaError_t cudaMemsetAsync(void *devPtr, int value, size_t count, cudaStream_t stream) {
    return runtimeCall(
        [&](Runtime &rt) { return checkedSet(rt, devPtr, value, count, stream, true); });
}

}  // extern "C"
