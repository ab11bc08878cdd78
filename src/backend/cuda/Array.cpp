// Construction, evaluation, views and writes of the CUDA typed array.
#include <Array.hpp>
#include <tables/instances.hpp>

#include <copy.hpp>
#include <err_cuda.hpp>
#include <jit/jit.hpp>
#include <memory.hpp>
#include <memory_array.hpp>
#include <platform.hpp>
#include <write_sources.hpp>

#include <core/err_common.hpp>

#include <climits>
#include <cstdint>

namespace cuda {

namespace {

// A buffer handed to the array for good; returned to the device memory
// manager when its last holder goes. Null stays an empty pointer.
template <typename T>
boost::shared_ptr<T> adoptBuffer(T *ptr) {
    // A shared pointer made from null with a deleter would still call that deleter at its end.
    if (!ptr) return boost::shared_ptr<T>();
    return boost::shared_ptr<T>(ptr, freeDeviceMemory<T>);
}

template <typename T>
boost::shared_ptr<T> newBuffer(dim_t elements) {
    return adoptBuffer(allocDeviceMemory<T>(static_cast<size_t>(elements)));
}

cudaStream_t activeStream() { return deviceStream(activeDeviceIndex()); }

}  // namespace

// The offset is 0 and p.pointer goes back to freeDeviceMemory as it is, so it must be the address
// of the allocation itself, not one moved into a buffer.
template <typename T>
Array<T>::Array(Param<T> p)
    : Base(activeDeviceIndex(), ql::dim4(4, p.dims), 0, ql::dim4(4, p.strides),
           dtype_traits<T>::ql_type, adoptBuffer(p.pointer), ql::dim4(4, p.dims), nullptr, true) {}

// parent.data is taken as it stands, and a pending parent has none yet: subArray therefore
// evaluates the parent first. The buffer's dimensions come along too, because expressionNode
// counts the whole buffer and not just the view.
template <typename T>
Array<T>::Array(const Array<T> &parent, const ql::dim4 &dims, const dim_t &offset,
                const ql::dim4 &strides)
    : Base(parent.deviceIndex(), dims, offset, strides, dtype_traits<T>::ql_type, parent.data,
           parent.getBufferDims(), nullptr, false) {}

template <typename T>
Array<T>::Array(ql::dim4 dims)
    : Base(activeDeviceIndex(), dims, 0, common::defaultStrides(dims), dtype_traits<T>::ql_type,
           newBuffer<T>(dims.elements()), dims, nullptr, true) {}

template <typename T>
Array<T>::Array(ql::dim4 dims, const T *const in_data, bool is_device, bool copy_device)
    : Base(activeDeviceIndex(), dims, 0, common::defaultStrides(dims), dtype_traits<T>::ql_type,
           is_device && !copy_device ? adoptBuffer(const_cast<T *>(in_data))
                                     : newBuffer<T>(dims.elements()),
           dims, nullptr, true) {
    // An adopted buffer holds its values already, and from here on the array frees it.
    if (is_device && !copy_device) return;
    const size_t bytes = static_cast<size_t>(dims.elements()) * sizeof(T);
    if (bytes == 0) return;
    // A failed copy leaves the constructor; the members return the buffer.
    const cudaStream_t stream = activeStream();
    QL_CUDA_CHECK(cudaMemcpyAsync(data.get(), in_data, bytes,
                                  is_device ? cudaMemcpyDeviceToDevice : cudaMemcpyHostToDevice,
                                  stream));
    // Once the wait is over, the caller may change or free in_data.
    QL_CUDA_CHECK(cudaStreamSynchronize(stream));
}

// No buffer is allocated here; eval does that. The default strides are set already, so the
// kernel's output layout is known beforehand.
template <typename T>
Array<T>::Array(ql::dim4 dims, JIT::NodeHandle n)
    : Base(activeDeviceIndex(), dims, 0, common::defaultStrides(dims), dtype_traits<T>::ql_type,
           nullptr, dims, std::move(n), true) {}

// The extent counts the elements before the offset as well: dimensions 3 x 2 with strides 2 and 10
// and offset 4 need 4 + 1 + 2 * 2 + 1 * 10 = 19 elements. in_data points at the start of these,
// not at the array's first element.
template <typename T>
Array<T>::Array(ql::dim4 dims, ql::dim4 strides, dim_t offset, const T *const in_data,
                bool is_device)
    : Base(activeDeviceIndex(), dims, offset, strides, dtype_traits<T>::ql_type,
           is_device ? adoptBuffer(const_cast<T *>(in_data))
                     : newBuffer<T>(common::stridedExtent(dims, strides, offset)),
           dims, nullptr, true) {
    if (is_device) return;
    const size_t bytes =
        static_cast<size_t>(common::stridedExtent(dims, strides, offset)) * sizeof(T);
    if (bytes == 0) return;
    const cudaStream_t stream = activeStream();
    QL_CUDA_CHECK(cudaMemcpyAsync(data.get(), in_data, bytes, cudaMemcpyHostToDevice, stream));
    QL_CUDA_CHECK(cudaStreamSynchronize(stream));
}

template <typename T>
void Array<T>::eval() {
    if (evaluated) return;
    // The array lives on the device that is active when it is evaluated.
    setDeviceTag(activeDeviceIndex());
    // The buffer has to exist before the kernel runs, as out carries its address.
    data = newBuffer<T>(elements());

    Param<T> out(data.get(), dims().get(), strides().get());
    try {
        evalNodes<T>(out, node.get());
    } catch (...) {
        // The array stays pending with its tree; the unused buffer goes back.
        data.reset();
        throw;
    }
    // evalNodes has cleared the tree's marks already.
    evaluated = true;
    // expressionNode returns node whenever it is set, so dropping the tree makes later expressions
    // read the buffer instead of computing the tree again. It also gives up this array's hold on
    // the tree's inputs.
    node.reset();
}

// Evaluation changes where the values are kept but not what they are, so readers of a const array
// may start it.
template <typename T>
void Array<T>::eval() const {
    const_cast<Array<T> *>(this)->eval();
}

template <typename T>
JIT::NodeHandle Array<T>::expressionNode() const {
    // Either a pending tree or the leaf stored by an earlier call.
    if (node) return node;
    // The node returned here belongs to the copy and is not stored in this array, so the next call
    // copies again.
    if (this->stepsAlongDimension0()) return copyArray<T>(*this).expressionNode();
    // The leaf of an evaluated array counts the bytes of the whole shared
    // buffer.
    const unsigned bytes = common::leafBytes(this->getBufferDims().elements(), sizeof(T));
    // get() has the offset added, so param addresses the view's first element, while data stands
    // for the whole buffer.
    Param<T> param(const_cast<T *>(get()), dims().get(), strides().get());
    node = JIT::NodeHandle(new JIT::BufferNode<T>(irTypeName<T>(), typeLetter<T>(true), data, param,
                                                  bytes, isLinear()));
    return node;
}

// Converting evaluates a pending array, so passing one to a launcher first runs its fused kernel.
template <typename T>
Array<T>::operator Param<T>() {
    return Param<T>(get(), dims().get(), strides().get());
}

template <typename T>
Array<T>::operator CParam<T>() const {
    return CParam<T>(get(), dims().get(), strides().get());
}

// Every access to the address goes through here, which is what makes pending arrays compute
// themselves. An array without a buffer gives null, with no offset added to it.
template <typename T>
T *Array<T>::get(bool withOffset) {
    eval();
    if (!data) return nullptr;
    return data.get() + (withOffset ? getOffset() : 0);
}

template <typename T>
const T *Array<T>::get(bool withOffset) const {
    return const_cast<Array<T> *>(this)->get(withOffset);
}

template <typename T>
T *Array<T>::exclusiveDevicePointer() {
    // Other holders keep the old buffer; this array moves to the copy. An unshared pending array
    // skips the branch and is evaluated by get() below.
    if (sharesItsBuffer()) {
        eval();
        Array<T> compact = copyArray<T>(*this);
        // The copy may still be queued on the stream, and the caller can use the address outside
        // that stream.
        QL_CUDA_CHECK(cudaStreamSynchronize(activeStream()));
        *this = compact;
    }
    return get();
}

template <typename T>
Array<T> emptyArray(const ql::dim4 &dims) {
    return Array<T>(dims);
}

template <typename T>
Array<T> arrayFromHostData(const ql::dim4 &dims, const T *const data) {
    return Array<T>(dims, data, false, false);
}

// The array becomes the owner of data and returns it to the device memory manager, so the caller
// must not free it.
template <typename T>
Array<T> arrayFromDeviceData(const ql::dim4 &dims, const void *data) {
    return Array<T>(dims, static_cast<const T *>(data), true, false);
}

template <typename T>
Array<T> createStridedArray(const ql::dim4 &dims, const ql::dim4 &strides, dim_t offset,
                            const T *data, bool isDevice) {
    return Array<T>(dims, strides, offset, data, isDevice);
}

template <typename T>
Array<T> arrayFromParam(Param<T> &p) {
    return Array<T>(p);
}

template <typename T>
Array<T> arrayFromNode(const ql::dim4 &dims, JIT::NodeHandle node) {
    // The handle is copied, not moved, because node is measured below.
    Array<T> out(dims, node);
    unsigned length = 0, buffers = 0, bytes = 0;
    node->measureTree(length, buffers, bytes);
    if (common::exceedsFusionLimits(length, buffers, bytes, maxJitLength(), maxBufferCount(),
                                    maxByteCount())) {
        // Evaluation replaces the tree by a buffer, so expressions built on out start from a
        // single leaf and the tree's growth begins anew.
        out.eval();
    }
    return out;
}

// One node holds the value for all elements; no buffer is needed until the array is evaluated.
template <typename T>
Array<T> scalarNodeArray(const ql::dim4 &dims, const T &value) {
    return arrayFromNode<T>(dims, JIT::NodeHandle(new JIT::ScalarNode<T>(value)));
}

template <typename T>
Array<T> constantArray(const ql::dim4 &dims, const T &value) {
    return scalarNodeArray<T>(dims, value);
}

template <typename T>
Array<T> subArray(const Array<T> &parent, const std::vector<ql_seq> &index, bool copy) {
    // The view copies the parent's buffer handle, which is empty until the parent is evaluated.
    parent.eval();
    const common::ViewLayout layout = common::viewLayout(parent, index);
    Array<T> view(parent, layout.dims, layout.offset, layout.strides);
    // The copy has a buffer of its own; the plain view keeps the parent's whole buffer alive,
    // however few elements it selects.
    if (copy && layout.wantsCompactCopy) return copyArray<T>(view);
    return view;
}

// The caller owns the object and ends it with deleteArray.
template <typename T>
Array<T> *newEmptyArray() {
    return new Array<T>(ql::dim4());
}

// Only this object's hold on the buffer ends; views and copies that share the buffer keep it.
template <typename T>
void deleteArray(Array<T> *arr) {
    delete arr;
}

// The lambda must write to the array it is handed, whose get() includes the offset. The wait frees
// the caller to reuse data on return.
template <typename T>
void writeHostDataArray(Array<T> &arr, const T *const data, const size_t bytes) {
    writeElements(arr, bytes, [&](Array<T> &to) {
        const cudaStream_t stream = activeStream();
        QL_CUDA_CHECK(cudaMemcpyAsync(to.get(), data, bytes, cudaMemcpyHostToDevice, stream));
        QL_CUDA_CHECK(cudaStreamSynchronize(stream));
    });
}

// The copy is only queued, in order with other work on the active stream, so data must stay valid
// until it has run.
template <typename T>
void writeDeviceDataArray(Array<T> &arr, const void *const data, const size_t bytes) {
    writeElements(arr, bytes, [&](Array<T> &to) {
        QL_CUDA_CHECK(
            cudaMemcpyAsync(to.get(), data, bytes, cudaMemcpyDeviceToDevice, activeStream()));
    });
}

// Without the offset, all views of one buffer give the same address: a view at offset 5 returns
// what its parent returns.
template <typename T>
void *rawDevicePointer(const Array<T> &arr) {
    return const_cast<T *>(arr.get(false));
}

// The template bodies are in this source file, so other sources can link only to the instances
// made here. A new function template used elsewhere needs its own line.
QL_CLASS_INSTANCES(Array, QL_TYPE_TABLE)
QL_INSTANCES(emptyArray, QL_TYPE_TABLE)
QL_INSTANCES(arrayFromHostData, QL_TYPE_TABLE)
QL_INSTANCES(arrayFromDeviceData, QL_TYPE_TABLE)
QL_INSTANCES(createStridedArray, QL_TYPE_TABLE)
QL_INSTANCES(arrayFromParam, QL_TYPE_TABLE)
QL_INSTANCES(arrayFromNode, QL_TYPE_TABLE)
QL_INSTANCES(scalarNodeArray, QL_TYPE_TABLE)
QL_INSTANCES(constantArray, QL_TYPE_TABLE)
QL_INSTANCES(subArray, QL_TYPE_TABLE)
QL_INSTANCES(newEmptyArray, QL_TYPE_TABLE)
QL_INSTANCES(deleteArray, QL_TYPE_TABLE)
QL_INSTANCES(writeHostDataArray, QL_TYPE_TABLE)
QL_INSTANCES(writeDeviceDataArray, QL_TYPE_TABLE)
QL_INSTANCES(rawDevicePointer, QL_TYPE_TABLE)

}  // namespace cuda
