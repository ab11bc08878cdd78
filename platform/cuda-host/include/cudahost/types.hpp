// Status codes, enumerations and records of the runtime interface that the
// stand-in implements. Enumerator values follow the platform's numbering so
// that code comparing statuses behaves the same on the stand-in and on a GPU.
#pragma once

#include <cstddef>

#include "vector_types.hpp"

// Defines the vocabulary that the runtime calls exchange: status codes, copy directions, attribute
// selectors, the device record, and the stream and event handles with their creation flags. A call
// takes a handle, selector or flag from here and answers with a cudaError, where zero alone means
// success. Status and attribute numbers have gaps, so they cannot index a dense table. Codes
// present in the driver interface too share its number, such as 719 for a failed launch, so
// renumbering one would break comparisons between the two.
enum cudaError {
    cudaSuccess = 0,
    cudaErrorInvalidValue = 1,
    cudaErrorMemoryAllocation = 2,
    cudaErrorInitializationError = 3,
    cudaErrorCudartUnloading = 4,
    cudaErrorInvalidConfiguration = 9,
    cudaErrorInvalidPitchValue = 12,
    cudaErrorInvalidSymbol = 13,
    cudaErrorInvalidHostPointer = 16,
    cudaErrorInvalidDevicePointer = 17,
    cudaErrorInvalidMemcpyDirection = 21,
    cudaErrorInsufficientDriver = 35,
    cudaErrorDevicesUnavailable = 46,
    cudaErrorMissingConfiguration = 52,
    cudaErrorInvalidDeviceFunction = 98,
    cudaErrorNoDevice = 100,
    cudaErrorInvalidDevice = 101,
    cudaErrorInvalidKernelImage = 200,
    cudaErrorNoKernelImageForDevice = 209,
    cudaErrorInvalidResourceHandle = 400,
    cudaErrorIllegalState = 401,
    cudaErrorSymbolNotFound = 500,
    // A state rather than a fault: the query calls give it while work is still outstanding.
    cudaErrorNotReady = 600,
    cudaErrorIllegalAddress = 700,
    cudaErrorLaunchOutOfResources = 701,
    cudaErrorLaunchTimeout = 702,
    cudaErrorAssert = 710,
    cudaErrorHardwareStackError = 714,
    cudaErrorIllegalInstruction = 715,
    cudaErrorMisalignedAddress = 716,
    cudaErrorInvalidAddressSpace = 717,
    cudaErrorInvalidPc = 718,
    cudaErrorLaunchFailure = 719,
    cudaErrorNotPermitted = 800,
    cudaErrorNotSupported = 801,
    cudaErrorUnknown = 999
};
typedef enum cudaError cudaError_t;

// The direction is named from source to destination, and the numbers are part of the binary
// interface.
enum cudaMemcpyKind {
    cudaMemcpyHostToHost = 0,
    cudaMemcpyHostToDevice = 1,
    cudaMemcpyDeviceToHost = 2,
    cudaMemcpyDeviceToDevice = 3,
    // Leaves the direction to be inferred from the two pointers, which relies on host and device
    // addresses being distinguishable.
    cudaMemcpyDefault = 4
};

// Selects one value for cudaDeviceGetAttribute, which returns it as an int. Several selectors have
// a counterpart in cudaDeviceProp, so the two ways of asking should agree.
enum cudaDeviceAttr {
    cudaDevAttrMaxThreadsPerBlock = 1,
    cudaDevAttrMaxBlockDimX = 2,
    cudaDevAttrMaxBlockDimY = 3,
    cudaDevAttrMaxBlockDimZ = 4,
    cudaDevAttrMaxGridDimX = 5,
    cudaDevAttrMaxGridDimY = 6,
    cudaDevAttrMaxGridDimZ = 7,
    cudaDevAttrMaxSharedMemoryPerBlock = 8,
    cudaDevAttrTotalConstantMemory = 9,
    cudaDevAttrWarpSize = 10,
    cudaDevAttrMaxPitch = 11,
    cudaDevAttrMaxRegistersPerBlock = 12,
    cudaDevAttrClockRate = 13,
    cudaDevAttrMultiProcessorCount = 16,
    cudaDevAttrIntegrated = 18,
    cudaDevAttrConcurrentKernels = 31,
    cudaDevAttrEccEnabled = 32,
    cudaDevAttrPciBusId = 33,
    cudaDevAttrPciDeviceId = 34,
    cudaDevAttrMemoryClockRate = 36,
    cudaDevAttrGlobalMemoryBusWidth = 37,
    cudaDevAttrL2CacheSize = 38,
    cudaDevAttrMaxThreadsPerMultiProcessor = 39,
    cudaDevAttrAsyncEngineCount = 40,
    cudaDevAttrUnifiedAddressing = 41,
    cudaDevAttrComputeCapabilityMajor = 75,
    cudaDevAttrComputeCapabilityMinor = 76,
    cudaDevAttrMaxSharedMemoryPerMultiprocessor = 81,
    cudaDevAttrMaxSharedMemoryPerBlockOptin = 97
};

// The device record: the fields the stand-in fills, under the platform's
// field names. Fields the stand-in has no use for are absent.
struct cudaDeviceProp {
    // A fixed array inside the record, so the name with its terminating zero must fit in 256 bytes
    // and copying the record copies the text.
    char name[256];
    size_t totalGlobalMem;
    size_t sharedMemPerBlock;
    int regsPerBlock;
    int warpSize;
    size_t memPitch;
    int maxThreadsPerBlock;
    // Limits per dimension in x, y, z order. They apply besides maxThreadsPerBlock, which bounds
    // the product of the three block extents.
    int maxThreadsDim[3];
    int maxGridSize[3];
    size_t totalConstMem;
    // The compute capability, split in two: 8.6 is major 8 and minor 6.
    int major;
    int minor;
    size_t textureAlignment;
    int multiProcessorCount;
    int integrated;
    int canMapHostMemory;
    int concurrentKernels;
    int ECCEnabled;
    int pciBusID;
    int pciDeviceID;
    int pciDomainID;
    int asyncEngineCount;
    int unifiedAddressing;
    int memoryBusWidth;
    int l2CacheSize;
    int maxThreadsPerMultiProcessor;
    size_t sharedMemPerMultiprocessor;
    int regsPerMultiprocessor;
    int managedMemory;
    // The larger limit that a kernel gets only by asking for it; sharedMemPerBlock is the one that
    // holds otherwise.
    size_t sharedMemPerBlockOptin;
    int maxBlocksPerMultiProcessor;
};

// Streams share their handle type with the driver interface.
typedef struct CUstream_st *cudaStream_t;
// A pointer to a structure left incomplete here, so callers can store and pass the handle but not
// look inside it.
typedef struct CUevent_st *cudaEvent_t;

// Creation flags are bit masks. The event flags occupy separate bits and can be joined:
// cudaEventBlockingSync | cudaEventDisableTiming is 0x03.
#define cudaStreamDefault 0x00
#define cudaStreamNonBlocking 0x01
#define cudaHostAllocDefault 0x00
#define cudaEventDefault 0x00
#define cudaEventBlockingSync 0x01
#define cudaEventDisableTiming 0x02
