#include "Array.hpp"
#include <tables/instances.hpp>

#include "code_loading.hpp"
#include "copy.hpp"
#include "err_opencl.hpp"
#include "jit/jit_api.hpp"
#include "memory.hpp"
#include "memory_array.hpp"
#include "platform.hpp"
#include <write_sources.hpp>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace opencl {

namespace {

// The buffer an array holds over a cl_mem: the library's own wrapper when it
// knows the handle (so one buffer never gets two owners), else a new wrapper
// that takes over the caller's reference.
std::shared_ptr<cl::Buffer> bufferOverHandle(cl_mem mem) {
    if (mem == nullptr) return shareBuffer(nullptr);
    cl::Buffer *known = bufferOfHandle(mem);
    return shareBuffer(known ? known : adoptHandle(mem));
}

KParam kparamOf(const common::ArrayInfo &info) {
    KParam k;
    for (int i = 0; i < 4; i++) {
        k.dims[i] = info.dims()[i];
        k.strides[i] = info.strides()[i];
    }
    k.offset = info.getOffset();
    return k;
}

template <typename T>
std::shared_ptr<cl::Buffer> newBuffer(dim_t elements) {
    return shareBuffer(
        allocDeviceBuffer(static_cast<dim_t>(common::bufferBytes(elements, sizeof(T)))));
}

// Uploads up to this size do not wait for the queue (see writeHost).
constexpr size_t kQueuedWriteBytes = size_t(64) << 10;

void CL_CALLBACK freeStagedCopy(cl_event, cl_int, void *copy) { std::free(copy); }

// Writes host bytes into buffer at byteOffset. A small write (a filter, a
// transform, a user's handful of values) is queued from a copy of the
// library's own, freed when the write completes, so that the caller does not
// wait for every launch queued before it (a host round trip in the middle of
// a chain); the in-order queue still runs it before any later use of the
// buffer. Larger writes, and every write in synchronous mode, wait.
template <typename T>
void writeHost(cl::Buffer *buffer, size_t byteOffset, size_t bytes, const void *host) {
    if (bytes == 0) return;
    cl::CommandQueue &queue = activeQueue();
    void *copy = bytes <= kQueuedWriteBytes && !synchronousCalls() ? std::malloc(bytes) : nullptr;
    if (copy == nullptr) {
        refuseWaitUnderLoaderLock();
        queue.enqueueWriteBuffer(*buffer, CL_TRUE, byteOffset, bytes, host);
        return;
    }
    std::memcpy(copy, host, bytes);
    cl::Event written;
    try {
        queue.enqueueWriteBuffer(*buffer, CL_FALSE, byteOffset, bytes, copy, nullptr, &written);
    } catch (...) {
        std::free(copy);
        throw;
    }
    if (clSetEventCallback(written(), CL_COMPLETE, freeStagedCopy, copy) != CL_SUCCESS) {
        // No callback: the copy is freed here, once the write has read it.
        cl_event event = written();
        (void)clWaitForEvents(1, &event);
        std::free(copy);
    }
}

// Enqueues a copy from the caller's cl_mem, holding a reference of its own
// for the duration, so the caller's count is unchanged afterwards.
void copyFromHandle(cl_mem src, size_t srcOffset, cl::Buffer *dst, size_t dstOffset, size_t bytes) {
    if (bytes == 0) return;
    cl::Buffer source(src, true);
    activeQueue().enqueueCopyBuffer(source, *dst, srcOffset, dstOffset, bytes);
}

}  // namespace

template <typename T>
Array<T>::Array(const ql::dim4 &dims)
    : Base(activeDeviceIndex(), dims, 0, common::defaultStrides(dims), TypeTraits<T>::dtype,
           newBuffer<T>(dims.elements()), dims, nullptr, true) {}

template <typename T>
Array<T>::Array(const Param &param)
    : Base(activeDeviceIndex(),
           ql::dim4(param.info.dims[0], param.info.dims[1], param.info.dims[2], param.info.dims[3]),
           0,
           ql::dim4(param.info.strides[0], param.info.strides[1], param.info.strides[2],
                    param.info.strides[3]),
           TypeTraits<T>::dtype, param.keep ? param.keep : shareBuffer(param.data),
           ql::dim4(param.info.dims[0], param.info.dims[1], param.info.dims[2], param.info.dims[3]),
           nullptr, true) {}

template <typename T>
Array<T>::Array(const Array<T> &parent, const ql::dim4 &dims, const dim_t &offset,
                const ql::dim4 &strides)
    : Base(parent.deviceIndex(), dims, offset, strides, TypeTraits<T>::dtype, parent.getBuffer(),
           parent.getBufferDims(), nullptr, false) {}

template <typename T>
Array<T>::Array(const ql::dim4 &dims, cl_mem mem, size_t srcOffset, bool copy)
    : Base(activeDeviceIndex(), dims, 0, common::defaultStrides(dims), TypeTraits<T>::dtype,
           copy ? newBuffer<T>(dims.elements()) : bufferOverHandle(mem), dims, nullptr, true) {
    if (copy) copyFromHandle(mem, srcOffset, data.get(), 0, dims.elements() * sizeof(T));
}

template <typename T>
Array<T>::Array(const ql::dim4 &dims, const T *hostData)
    : Base(activeDeviceIndex(), dims, 0, common::defaultStrides(dims), TypeTraits<T>::dtype,
           newBuffer<T>(dims.elements()), dims, nullptr, true) {
    writeHost<T>(data.get(), 0, dims.elements() * sizeof(T), hostData);
}

template <typename T>
Array<T>::Array(const ql::dim4 &dims, NodePtr expression)
    : Base(activeDeviceIndex(), dims, 0, common::defaultStrides(dims), TypeTraits<T>::dtype,
           nullptr, dims, std::move(expression), true) {}

template <typename T>
Array<T>::Array(const ql::dim4 &dims, const ql::dim4 &strides, dim_t offset, const T *ptr,
                bool isDevice)
    : Base(activeDeviceIndex(), dims, offset, strides, TypeTraits<T>::dtype,
           isDevice ? bufferOverHandle(reinterpret_cast<cl_mem>(const_cast<T *>(ptr)))
                    : newBuffer<T>(common::stridedExtent(dims, strides, offset)),
           dims, nullptr, true) {
    if (!isDevice)
        writeHost<T>(data.get(), 0, common::stridedExtent(dims, strides, offset) * sizeof(T), ptr);
}

template <typename T>
Array<T>::~Array() = default;

template <typename T>
void Array<T>::eval() {
    if (evaluated) return;
    // The array lives on the device that is active when it is evaluated.
    this->setDeviceTag(activeDeviceIndex());
    data = newBuffer<T>(this->elements());
    Param out{data.get(), kparamOf(*this), {}};
    out.info.offset = 0;
    NodePtr root = node;
    try {
        evalNodes(out, root.get());
    } catch (...) {
        // The array stays pending with its tree; the unused buffer goes back.
        data.reset();
        throw;
    }
    // evalNodes has cleared the tree's marks, whichever way it ended.
    evaluated = true;
    node.reset();
}

template <typename T>
void Array<T>::eval() const {
    if (evaluated) return;
    const_cast<Array<T> *>(this)->eval();
}

template <typename T>
NodePtr Array<T>::expressionNode() const {
    if (node) return node;
    if (this->stepsAlongDimension0()) return copyArray<T>(*this).expressionNode();
    const bool linear = this->isLinear();
    // The leaf of an evaluated array counts the bytes of the whole shared
    // buffer.
    const unsigned bytes = common::leafBytes(this->getBufferDims().elements(), sizeof(T));
    const Param param = *this;
    node = std::make_shared<JIT::BufferNode>(typeName<T>(), typeLetter<T>(true), param, data,
                                             static_cast<int>(bytes), linear);
    return node;
}

template <typename T>
Array<T>::operator Param() const {
    eval();
    return Param{data.get(), kparamOf(*this), {}};
}

template <typename T>
cl::Buffer *Array<T>::get() {
    eval();
    return data.get();
}

template <typename T>
cl::Buffer *Array<T>::get() const {
    eval();
    return data.get();
}

template <typename T>
cl::Buffer *Array<T>::device() {
    if (sharesItsBuffer()) *this = copyArray(*this);
    eval();
    return data.get();
}

template <typename T>
std::shared_ptr<T> Array<T>::getMappedPtr() const {
    eval();
    if (!data || (*data)() == nullptr) return std::shared_ptr<T>();
    const size_t byteOffset = static_cast<size_t>(this->getOffset()) * sizeof(T);
    size_t bufferBytes = 0;
    QL_CL_GUARD(bufferBytes = data->getInfo<CL_MEM_SIZE>());
    if (bufferBytes <= byteOffset) return std::shared_ptr<T>();
    cl::CommandQueue queue = activeQueue();
    void *host = nullptr;
    QL_CL_GUARD(host = queue.enqueueMapBuffer(*data, CL_TRUE, CL_MAP_READ | CL_MAP_WRITE,
                                              byteOffset, bufferBytes - byteOffset));
    // The deleter holds the buffer and the queue; an unmap that fails has
    // nowhere to be reported from a release, and shows in the queue's next
    // blocking call.
    std::shared_ptr<cl::Buffer> buffer = data;
    auto unmap = [buffer, queue](T *ptr) mutable {
        if (!ptr) return;
        try {
            queue.enqueueUnmapMemObject(*buffer, ptr);
        } catch (const cl::Error &) {
        }
    };
    // Should the pointer's bookkeeping fail to allocate, the constructor
    // runs the deleter (the region is unmapped) before the failure leaves.
    return std::shared_ptr<T>(static_cast<T *>(host), unmap);
}

template <typename T>
void *Array<T>::exclusiveDevicePointer() {
    cl::Buffer *buffer = device();
    return buffer ? static_cast<void *>((*buffer)()) : nullptr;
}

template <typename T>
Array<T> emptyArray(const ql::dim4 &dims) {
    verifyDoubleSupport<T>();
    return Array<T>(dims);
}

template <typename T>
Array<T> arrayFromHostData(const ql::dim4 &dims, const T *data) {
    verifyDoubleSupport<T>();
    return Array<T>(dims, data);
}

template <typename T>
Array<T> arrayFromDeviceData(const ql::dim4 &dims, const void *data) {
    verifyDoubleSupport<T>();
    return Array<T>(dims, static_cast<cl_mem>(const_cast<void *>(data)), 0, false);
}

template <typename T>
Array<T> createStridedArray(const ql::dim4 &dims, const ql::dim4 &strides, dim_t offset,
                            const T *data, bool isDevice) {
    verifyDoubleSupport<T>();
    return Array<T>(dims, strides, offset, data, isDevice);
}

template <typename T>
Array<T> arrayFromParam(const Param &param) {
    verifyDoubleSupport<T>();
    return Array<T>(param);
}

template <typename T>
Array<T> arrayFromNode(const ql::dim4 &dims, NodePtr node) {
    verifyDoubleSupport<T>();
    Array<T> out(dims, node);
    unsigned length = 0, buffers = 0, bytes = 0;
    node->measureTree(length, buffers, bytes);
    if (common::exceedsFusionLimits(length, buffers, bytes, maxJitLength(), maxBufferCount(),
                                    maxByteCount()))
        out.eval();
    return out;
}

template <typename T>
Array<T> constantArray(const ql::dim4 &dims, const T &value) {
    verifyDoubleSupport<T>();
    return arrayFromNode<T>(dims, std::make_shared<JIT::ScalarNode<T>>(value));
}

template <typename T>
Array<T> *newEmptyArray() {
    return new Array<T>(ql::dim4(0, 0, 0, 0));
}

template <typename T>
void deleteArray(Array<T> *arr) {
    delete arr;
}

template <typename T>
void writeHostDataArray(Array<T> &arr, const T *data, size_t bytes) {
    writeElements(arr, bytes, [&](Array<T> &to) {
        writeHost<T>(to.get(), static_cast<size_t>(to.getOffset()) * sizeof(T), bytes, data);
    });
}

template <typename T>
void writeDeviceDataArray(Array<T> &arr, const void *data, size_t bytes) {
    writeElements(arr, bytes, [&](Array<T> &to) {
        copyFromHandle(static_cast<cl_mem>(const_cast<void *>(data)), 0, to.get(),
                       static_cast<size_t>(to.getOffset()) * sizeof(T), bytes);
    });
}

template <typename T>
void *rawDevicePointer(const Array<T> &arr) {
    cl::Buffer *buffer = arr.get();
    return buffer ? static_cast<void *>((*buffer)()) : nullptr;
}

QL_CLASS_INSTANCES(Array, QL_TYPE_TABLE)
QL_INSTANCES(emptyArray, QL_TYPE_TABLE)
QL_INSTANCES(arrayFromHostData, QL_TYPE_TABLE)
QL_INSTANCES(arrayFromDeviceData, QL_TYPE_TABLE)
QL_INSTANCES(createStridedArray, QL_TYPE_TABLE)
QL_INSTANCES(arrayFromParam, QL_TYPE_TABLE)
QL_INSTANCES(arrayFromNode, QL_TYPE_TABLE)
QL_INSTANCES(constantArray, QL_TYPE_TABLE)
QL_INSTANCES(newEmptyArray, QL_TYPE_TABLE)
QL_INSTANCES(deleteArray, QL_TYPE_TABLE)
QL_INSTANCES(writeHostDataArray, QL_TYPE_TABLE)
QL_INSTANCES(writeDeviceDataArray, QL_TYPE_TABLE)
QL_INSTANCES(rawDevicePointer, QL_TYPE_TABLE)

}  // namespace opencl
