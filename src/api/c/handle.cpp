// Handle lookup and handle sharing of the function interface, and the size
// checks of shapes and layouts.
#include "handle.hpp"

#include <limits>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace {

// Every handle the library made, with what it is while it lives, or
// released once it is (until the address serves a new handle). Every call
// consults it before it reads a handle's object, so a released handle and a
// value no call made are refused without reading the memory behind them. It
// is never freed, so handles released while the process exits still find
// it. Every operand of every call reads it, so readers share the lock; only
// making and releasing a handle take it alone.
enum class HandleState : unsigned char { released, array, features };

HandleState liveState(HandleKind kind) {
    return kind == HandleKind::array ? HandleState::array : HandleState::features;
}

struct Handles {
    std::shared_mutex mutex;
    std::unordered_map<const void *, HandleState> made;
};

Handles &handles() {
    static Handles *const table = new Handles;
    return *table;
}

bool isLive(const void *handle, HandleKind kind) {
    Handles &h = handles();
    const std::shared_lock<std::shared_mutex> lock(h.mutex);
    const auto found = h.made.find(handle);
    return found != h.made.end() && found->second == liveState(kind);
}

}  // namespace

void noteHandleMade(const void *handle, HandleKind kind) {
    Handles &h = handles();
    const std::unique_lock<std::shared_mutex> lock(h.mutex);
    h.made[handle] = liveState(kind);
}

bool claimRelease(const void *handle, HandleKind kind) noexcept {
    Handles &h = handles();
    const std::unique_lock<std::shared_mutex> lock(h.mutex);
    const auto found = h.made.find(handle);
    if (found == h.made.end() || found->second != liveState(kind)) return false;
    found->second = HandleState::released;
    return true;
}

void refuseDeadHandle(HandleKind kind) {
    if (kind == HandleKind::array)
        QL_ERROR(
            "Input Array not created on current device\n"
            "The handle is not a live array: it was released, or no call of the library made it",
            QL_ERR_WRONG_DEVICE);
    QL_ERROR(
        "Input Array not created on current device\n"
        "The handle is not a live feature list: it was released, or no call of the library "
        "made it",
        QL_ERR_WRONG_DEVICE);
}

void checkLive(const void *handle, HandleKind kind) {
    if (!isLive(handle, kind)) refuseDeadHandle(kind);
}

const common::ArrayInfo &getInfo(const ql_array arr, bool check) {
    if (arr == nullptr) QL_ERROR("Invalid array handle", QL_ERR_INVALID_ARRAY);
    checkLive(arr, HandleKind::array);
    const common::ArrayInfo &info = *static_cast<const common::ArrayInfo *>(arr);
    if (check && info.deviceIndex() != detail::activeDeviceIndex())
        QL_ERROR("Input Array not created on current device", QL_ERR_WRONG_DEVICE);
    return info;
}

ql_array retain(const ql_array in) {
    return withArray(in, 1, [](const auto &array) { return makeHandle(array); });
}

void deleteArrayObject(ql_array arr) {
    const auto &info = *static_cast<const common::ArrayInfo *>(arr);
    dispatchType(info.getType(), 0, [&](auto tag) {
        using T = typename decltype(tag)::type;
        detail::deleteArray<T>(&asArray<T>(arr));
    });
}

void releaseTemporary(ql_array arr) noexcept {
    // The library made the handle and nothing else holds it, so the claim
    // succeeds and the object, of one of the twelve types, is freed.
    if (arr == nullptr || !claimRelease(arr, HandleKind::array)) return;
    try {
        deleteArrayObject(arr);
    } catch (...) {
        // Only a descriptor of no known type gets here, and the library makes
        // none.
    }
}

namespace {

// a * b into out, unless the product overflows dim_t.
bool multiplyFits(dim_t a, dim_t b, dim_t &out) { return !__builtin_mul_overflow(a, b, &out); }

// Whether count elements of elementSize bytes stay countable in bytes.
bool bytesFit(dim_t count, size_t elementSize) {
    const auto maxCount = static_cast<size_t>(std::numeric_limits<dim_t>::max()) / elementSize;
    return static_cast<size_t>(count) <= maxCount;
}

}  // namespace

bool elementsFit(const ql::dim4 &dims, size_t elementSize) {
    // The running products are the array's default strides and, last, its
    // element count: each must fit, also when a later extent is 0.
    dim_t count = 1;
    for (unsigned i = 0; i < 4; i++)
        if (!multiplyFits(count, dims[i], count)) return false;
    return bytesFit(count, elementSize);
}

bool layoutFits(const unsigned ndims, const dim_t *dims, const dim_t *strides, dim_t offset,
                size_t elementSize) {
    // The strides of the dimensions past ndims continue from the last given
    // one: stride[ndims] = stride[ndims - 1] * dims[ndims - 1], the others
    // equal to it.
    dim_t completed = 0;
    if (ndims > 0 && ndims < 4 && !multiplyFits(strides[ndims - 1], dims[ndims - 1], completed))
        return false;
    dim_t count = 1;
    for (unsigned i = 0; i < ndims; i++) {
        if (dims[i] == 0) return true;
        if (!multiplyFits(count, dims[i], count)) return false;
    }
    if (!bytesFit(count, elementSize)) return false;
    dim_t reach = offset;
    for (unsigned i = 0; i < ndims; i++) {
        dim_t step = 0;
        if (!multiplyFits(dims[i] - 1, strides[i], step)) return false;
        if (__builtin_add_overflow(reach, step, &reach)) return false;
    }
    if (__builtin_add_overflow(reach, dim_t(1), &reach)) return false;
    return bytesFit(reach, elementSize);
}
