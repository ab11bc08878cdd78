// The runtime functions of the stand-in: devices, memory, streams, events
// and the error slot, declared with C linkage like the platform's own.
#pragma once

#include <cstddef>

#include "types.hpp"

// Declared visible: the stand-in's libraries are built with hidden visibility.
#pragma GCC visibility push(default)

// The runtime version these declarations follow.
#define CUDART_VERSION 13000

extern "C" {

// Declares the C-linkage runtime calls, which apart from the two error-text lookups return a
// cudaError_t and hand results back through pointer arguments, followed by C++ templates layered
// on them. A symbol copy goes from a template, which takes the variable's address and sizeof, to
// cudahost::copyToSymbol or copyFromSymbol; the synchronous forms pass a null stream and the Async
// forms pass the caller's. The typed allocation overloads only cast the pointer and call the
// untyped functions. Memory, streams and events are created first, used in copies and waits, then
// released by the matching free or destroy call.
cudaError_t cudaGetDeviceCount(int *count);
cudaError_t cudaGetDeviceProperties(cudaDeviceProp *prop, int device);
cudaError_t cudaDeviceGetAttribute(int *value, enum cudaDeviceAttr attr, int device);
cudaError_t cudaSetDevice(int device);
cudaError_t cudaGetDevice(int *device);
cudaError_t cudaRuntimeGetVersion(int *version);
cudaError_t cudaDriverGetVersion(int *version);
cudaError_t cudaDeviceSynchronize(void);
cudaError_t cudaDeviceReset(void);

// Sizes are in bytes. Device memory from cudaMalloc goes back through cudaFree, while host memory
// from cudaMallocHost or cudaHostAlloc goes back through cudaFreeHost; the two families must not
// be mixed.
cudaError_t cudaMalloc(void **devPtr, size_t size);
cudaError_t cudaFree(void *devPtr);
cudaError_t cudaMallocHost(void **ptr, size_t size);
cudaError_t cudaHostAlloc(void **ptr, size_t size, unsigned int flags);
cudaError_t cudaFreeHost(void *ptr);
cudaError_t cudaMemGetInfo(size_t *free, size_t *total);
cudaError_t cudaMemcpy(void *dst, const void *src, size_t count, enum cudaMemcpyKind kind);
cudaError_t cudaMemcpyAsync(void *dst, const void *src, size_t count, enum cudaMemcpyKind kind,
                            cudaStream_t stream);
// Pitches and width are in bytes, height is in rows, and width may not exceed either pitch. With
// dpitch 16 and width 10, row 2 is written at bytes 32 to 41 and the 6 padding bytes of a row are
// left alone.
cudaError_t cudaMemcpy2D(void *dst, size_t dpitch, const void *src, size_t spitch, size_t width,
                         size_t height, enum cudaMemcpyKind kind);
cudaError_t cudaMemcpy2DAsync(void *dst, size_t dpitch, const void *src, size_t spitch,
                              size_t width, size_t height, enum cudaMemcpyKind kind,
                              cudaStream_t stream);
cudaError_t cudaMemset(void *devPtr, int value, size_t count);
cudaError_t cudaMemsetAsync(void *devPtr, int value, size_t count, cudaStream_t stream);

cudaError_t cudaStreamCreate(cudaStream_t *stream);
cudaError_t cudaStreamCreateWithFlags(cudaStream_t *stream, unsigned int flags);
cudaError_t cudaStreamDestroy(cudaStream_t stream);
cudaError_t cudaStreamSynchronize(cudaStream_t stream);
// cudaErrorNotReady from this query, or from cudaEventQuery, means that work is still pending, so
// callers must tell it apart from a real failure.
cudaError_t cudaStreamQuery(cudaStream_t stream);
cudaError_t cudaStreamWaitEvent(cudaStream_t stream, cudaEvent_t event, unsigned int flags);

cudaError_t cudaEventCreate(cudaEvent_t *event);
cudaError_t cudaEventCreateWithFlags(cudaEvent_t *event, unsigned int flags);
cudaError_t cudaEventDestroy(cudaEvent_t event);
cudaError_t cudaEventRecord(cudaEvent_t event, cudaStream_t stream);
cudaError_t cudaEventSynchronize(cudaEvent_t event);
cudaError_t cudaEventQuery(cudaEvent_t event);
// Gives milliseconds between two recorded events. Neither may have been created with
// cudaEventDisableTiming, since such an event carries no time.
cudaError_t cudaEventElapsedTime(float *ms, cudaEvent_t start, cudaEvent_t end);

// Reading the error here also resets it to cudaSuccess, whereas cudaPeekAtLastError leaves it in
// place for a later reader.
cudaError_t cudaGetLastError(void);
cudaError_t cudaPeekAtLastError(void);
const char *cudaGetErrorString(cudaError_t error);
const char *cudaGetErrorName(cudaError_t error);

}  // extern "C"

namespace cudahost {
// Copies between host memory and a __constant__ or __device__ variable of
// `symbolSize` bytes at `symbol`; behind the cudaMemcpy{To,From}Symbol
// templates, which know the variable's size.
cudaError_t copyToSymbol(void *symbol, size_t symbolSize, const void *src, size_t count,
                         size_t offset, cudaMemcpyKind kind, cudaStream_t stream);
// The parameters mirror copyToSymbol, with the symbol now as the source. A void pointer carries no
// extent, so symbolSize has to travel beside it.
cudaError_t copyFromSymbol(void *dst, const void *symbol, size_t symbolSize, size_t count,
                           size_t offset, cudaMemcpyKind kind, cudaStream_t stream);
// Makes a device variable's storage count as device memory, so that its
// address works in copies like that of an allocation.
void registerSymbol(void *symbol, size_t size);
}  // namespace cudahost

// Symbol copies: the symbol is the device variable itself.
template <class T>
cudaError_t cudaMemcpyToSymbol(const T &symbol, const void *src, size_t count, size_t offset = 0,
                               enum cudaMemcpyKind kind = cudaMemcpyHostToDevice) {
    // The const reference lets const and non-const variables bind, and the cast then drops const
    // because the helper writes through the pointer. An array keeps its type in T, so float[8]
    // passes 32 bytes here, not the size of a pointer.
    return cudahost::copyToSymbol(const_cast<T *>(&symbol), sizeof(T), src, count, offset, kind,
                                  nullptr);
}
template <class T>
cudaError_t cudaMemcpyToSymbolAsync(const T &symbol, const void *src, size_t count,
                                    size_t offset = 0,
                                    enum cudaMemcpyKind kind = cudaMemcpyHostToDevice,
                                    cudaStream_t stream = 0) {
    // Differs from the synchronous form only in handing on the stream. The source must stay valid
    // and unchanged until the stream has done the copy.
    return cudahost::copyToSymbol(const_cast<T *>(&symbol), sizeof(T), src, count, offset, kind,
                                  stream);
}
template <class T>
cudaError_t cudaMemcpyFromSymbol(void *dst, const T &symbol, size_t count, size_t offset = 0,
                                 enum cudaMemcpyKind kind = cudaMemcpyDeviceToHost) {
    // No cast is needed in this direction, as the helper takes the symbol as a const pointer.
    return cudahost::copyFromSymbol(dst, &symbol, sizeof(T), count, offset, kind, nullptr);
}
template <class T>
cudaError_t cudaMemcpyFromSymbolAsync(void *dst, const T &symbol, size_t count, size_t offset = 0,
                                      enum cudaMemcpyKind kind = cudaMemcpyDeviceToHost,
                                      cudaStream_t stream = 0) {
    // The contents of dst may be read only once the stream has reached this copy, for example
    // after cudaStreamSynchronize.
    return cudahost::copyFromSymbol(dst, &symbol, sizeof(T), count, offset, kind, stream);
}
template <class T>
cudaError_t cudaGetSymbolAddress(void **devPtr, const T &symbol) {
    // Registration comes before the address is handed out, so a caller never holds one that copies
    // would not yet take for device memory. It runs on each call, so the same address and size can
    // be registered repeatedly.
    cudahost::registerSymbol(const_cast<T *>(&symbol), sizeof(T));
    *devPtr = const_cast<T *>(&symbol);
    // Success is returned whatever happened above, as registerSymbol reports no status. devPtr is
    // written without a test and must not be null.
    return cudaSuccess;
}
template <class T>
cudaError_t cudaGetSymbolSize(size_t *size, const T &symbol) {
    (void)symbol;
    *size = sizeof(T);
    // The answer comes from the type alone and the variable is never read: a float[8] gives 32.
    return cudaSuccess;
}

// Typed allocation overloads.
template <class T>
cudaError_t cudaMalloc(T **devPtr, size_t size) {
    // The cast selects the untyped function, because a non-template match is preferred for void**,
    // and so this does not call itself. The size stays in bytes despite the typed pointer: 100
    // floats need 400.
    return cudaMalloc(reinterpret_cast<void **>(devPtr), size);
}
template <class T>
cudaError_t cudaMallocHost(T **ptr, size_t size) {
    // Also counts bytes, not elements of T, and resolves to the C function in the same way.
    return cudaMallocHost(reinterpret_cast<void **>(ptr), size);
}
template <class T>
cudaError_t cudaHostAlloc(T **ptr, size_t size, unsigned int flags) {
    // The flags go through unchanged; cudaHostAllocDefault is 0.
    return cudaHostAlloc(reinterpret_cast<void **>(ptr), size, flags);
}

#pragma GCC visibility pop
