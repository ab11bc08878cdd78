// Handle lookup and handle sharing of the function interface, and the size
// checks of shapes and layouts.
#include "handle.hpp"

#include <limits>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace {

// Every handle the library made: true while it lives, false once released
// (until the address serves a new handle). The device check consults it
// before it reads a handle's object, so a released handle is refused without
// reading freed memory. It is never freed, so handles released while the
// process exits still find it. Every checked operand reads it, so readers
// share the lock; only making and releasing a handle take it alone.
struct Handles {
    std::shared_mutex mutex;
    std::unordered_map<const void *, bool> live;
};

Handles &handles() {
    static Handles *const made = new Handles;
    return *made;
}

enum class HandleState { live, released, unknown };

HandleState stateOf(const ql_array arr) {
    Handles &h = handles();
    const std::shared_lock<std::shared_mutex> lock(h.mutex);
    const auto found = h.live.find(arr);
    if (found == h.live.end()) return HandleState::unknown;
    return found->second ? HandleState::live : HandleState::released;
}

[[noreturn]] void refuseDeadHandle() {
    QL_ERROR(
        "Input Array not created on current device\n"
        "The handle is not a live array: it was released, or no call of the library made it",
        QL_ERR_WRONG_DEVICE);
}

}  // namespace

void noteHandleMade(const ql_array arr) {
    Handles &h = handles();
    const std::unique_lock<std::shared_mutex> lock(h.mutex);
    h.live[arr] = true;
}

void noteHandleReleased(const ql_array arr) noexcept {
    Handles &h = handles();
    const std::unique_lock<std::shared_mutex> lock(h.mutex);
    const auto found = h.live.find(arr);
    if (found != h.live.end()) found->second = false;
}

const common::ArrayInfo &getInfo(const ql_array arr, bool check) {
    if (arr == nullptr) QL_ERROR("Invalid array handle", QL_ERR_INVALID_ARRAY);
    if (!check) return *static_cast<const common::ArrayInfo *>(arr);
    // A released handle is refused before its freed object is read. Any
    // other handle is trusted as before: a handle is an object's address.
    const HandleState state = stateOf(arr);
    if (state == HandleState::released) refuseDeadHandle();
    const common::ArrayInfo &info = *static_cast<const common::ArrayInfo *>(arr);
    if (info.deviceIndex() != detail::activeDeviceIndex()) {
        if (state != HandleState::live) refuseDeadHandle();
        QL_ERROR("Input Array not created on current device", QL_ERR_WRONG_DEVICE);
    }
    return info;
}

ql_array retain(const ql_array in) {
    return withArray(in, 1, [](const auto &array) { return makeHandle(array); });
}

void releaseTemporary(ql_array arr) noexcept {
    if (arr == nullptr) return;
    try {
        const common::ArrayInfo &info = getInfo(arr, false);
        // Before the free, as in ql_release_array.
        noteHandleReleased(arr);
        dispatchType(info.getType(), 0, [&](auto tag) {
            using T = typename decltype(tag)::type;
            detail::deleteArray<T>(&asArray<T>(arr));
        });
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
