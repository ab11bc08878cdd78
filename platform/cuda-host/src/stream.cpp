// Streams and events. Work runs when it is issued, or, in the asynchronous
// mode, is queued per device in issue order and runs when anything waits
// for it; either way streams keep their order. Waiting reports the failure
// of the work waited for.
#include <chrono>

#include "state.hpp"

using cudahost::Runtime;
using cudahost::runtimeCall;

namespace {

// Steady time cannot be set back, so the difference between two records does not depend on changes
// to the wall clock.
double now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

cudaError_t createStream(Runtime &rt, cudaStream_t *stream, unsigned int flags) {
    if (!stream) return cudaErrorInvalidValue;
    if (rt.devices.empty()) return cudaErrorNoDevice;
    // The platform settings can make a device refuse streams; this is checked before anything is
    // allocated, and *stream is left untouched.
    cudaError_t status = rt.devices[rt.current()].config.streamCreateStatus;
    if (status != cudaSuccess) return status;
    auto *s = new CUstream_st{rt.current(), flags};
    // Membership in this set is what makes a handle valid: validStream() and cudaStreamDestroy()
    // look the pointer up without reading through it.
    rt.streams.insert(s);
    *stream = s;
    return cudaSuccess;
}

cudaError_t createEvent(Runtime &rt, cudaEvent_t *event) {
    if (!event) return cudaErrorInvalidValue;
    if (rt.devices.empty()) return cudaErrorNoDevice;
    // The negative time marks an event that has not been recorded, which cudaEventElapsedTime()
    // refuses.
    auto *e = new CUevent_st{rt.current(), -1.0};
    rt.events.insert(e);
    *event = e;
    return cudaSuccess;
}

}  // namespace

extern "C" {

cudaError_t cudaStreamCreate(cudaStream_t *stream) {
    return runtimeCall([&](Runtime &rt) { return createStream(rt, stream, cudaStreamDefault); });
}

cudaError_t cudaStreamCreateWithFlags(cudaStream_t *stream, unsigned int flags) {
    return runtimeCall([&](Runtime &rt) { return createStream(rt, stream, flags); });
}

cudaError_t cudaStreamDestroy(cudaStream_t stream) {
    return runtimeCall([&](Runtime &rt) {
        // The null default stream cannot be destroyed. erase() both tests and removes the handle,
        // so a second destroy is refused before the delete.
        if (!stream || !rt.streams.erase(stream)) return cudaErrorInvalidResourceHandle;
        delete stream;
        return cudaSuccess;
    });
}

cudaError_t cudaStreamSynchronize(cudaStream_t stream) {
    return runtimeCall([&](Runtime &rt) {
        if (!rt.validStream(stream)) return cudaErrorInvalidResourceHandle;
        // The queue belongs to the device, so this also runs work issued to its other streams.
        return rt.drain(rt.streamDevice(stream));
    });
}

// Asking runs whatever is queued instead of reporting it as unfinished.
cudaError_t cudaStreamQuery(cudaStream_t stream) { return cudaStreamSynchronize(stream); }

cudaError_t cudaStreamWaitEvent(cudaStream_t stream, cudaEvent_t event, unsigned int) {
    return runtimeCall([&](Runtime &rt) {
        // Only the handles are checked and nothing is queued, as the work of one device already
        // runs in issue order.
        if (!rt.validStream(stream) || !rt.events.count(event))
            return cudaErrorInvalidResourceHandle;
        return cudaSuccess;
    });
}

cudaError_t cudaEventCreate(cudaEvent_t *event) {
    return runtimeCall([&](Runtime &rt) { return createEvent(rt, event); });
}

cudaError_t cudaEventCreateWithFlags(cudaEvent_t *event, unsigned int) {
    return runtimeCall([&](Runtime &rt) { return createEvent(rt, event); });
}

cudaError_t cudaEventDestroy(cudaEvent_t event) {
    return runtimeCall([&](Runtime &rt) {
        if (!rt.events.count(event)) return cudaErrorInvalidResourceHandle;
        // The status of the drain is not returned: the event is destroyed even when the queued
        // work fails.
        rt.drain(event->device);  // queued records still point at it
        rt.events.erase(event);
        delete event;
        return cudaSuccess;
    });
}

cudaError_t cudaEventRecord(cudaEvent_t event, cudaStream_t stream) {
    return runtimeCall([&](Runtime &rt) {
        if (!rt.events.count(event) || !rt.validStream(stream))
            return cudaErrorInvalidResourceHandle;
        // The time is taken when the work runs, so in the asynchronous mode it is the moment of
        // the drain, not of this call.
        return rt.submit([event] {
            event->recordedAt = now();
            return cudaSuccess;
        });
    });
}

cudaError_t cudaEventSynchronize(cudaEvent_t event) {
    return runtimeCall([&](Runtime &rt) {
        if (!rt.events.count(event)) return cudaErrorInvalidResourceHandle;
        return rt.drain(event->device);
    });
}

cudaError_t cudaEventQuery(cudaEvent_t event) { return cudaEventSynchronize(event); }

// Nothing is drained here. In the asynchronous mode an event whose first record is still queued
// has its negative time and is refused until something waits. Records at 2.0 s and 2.0015 s give
// 1.5 ms; the subtraction is done in double, since a float could lose such a small step between
// large times.
cudaError_t cudaEventElapsedTime(float *ms, cudaEvent_t start, cudaEvent_t end) {
    return runtimeCall([&](Runtime &rt) {
        if (!ms) return cudaErrorInvalidValue;
        if (!rt.events.count(start) || !rt.events.count(end)) return cudaErrorInvalidResourceHandle;
        if (start->recordedAt < 0 || end->recordedAt < 0) return cudaErrorInvalidResourceHandle;
        *ms = float((end->recordedAt - start->recordedAt) * 1000.0);
        return cudaSuccess;
    });
}

}  // extern "C"
