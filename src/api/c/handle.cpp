// Handle lookup and handle sharing of the function interface, and the size
// checks of shapes and layouts.
#include "handle.hpp"

#include <limits>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

namespace {

// Every handle the library made, with what it is while it lives, or
// released once it is (while its shell is quarantined). Every call consults
// it before it reads a handle's object, so a released handle and a value no
// call made are refused without reading the memory behind them. It is never
// freed, so handles released while the process exits still find it. Every
// operand of every call reads it, so readers share the lock; only making
// and releasing a handle take it alone.
enum class HandleState : unsigned char { released, array, lentArray, features, indexers };

HandleState liveState(HandleKind kind) {
    switch (kind) {
        case HandleKind::array:
            return HandleState::array;
        case HandleKind::lentArray:
            return HandleState::lentArray;
        case HandleKind::features:
            return HandleState::features;
        case HandleKind::indexers:
            return HandleState::indexers;
    }
    return HandleState::released;
}

// Whether a handle in state serves a call that takes kind: an array a
// feature list lends serves every call on arrays.
bool serves(HandleState state, HandleKind kind) {
    if (kind == HandleKind::array && state == HandleState::lentArray) return true;
    return state == liveState(kind);
}

// A released handle's object kept allocated, and how to free it at last.
struct Shell {
    const void *handle = nullptr;
    void (*free)(void *) = nullptr;
};

// The shells of the last kQuarantinedShells releases of one kind, the
// oldest at next once the ring is full.
struct Quarantine {
    std::vector<Shell> ring = std::vector<Shell>(kQuarantinedShells);
    size_t next = 0;
};

struct Handles {
    std::shared_mutex mutex;
    std::unordered_map<const void *, HandleState> made;
    // One ring for arrays (the caller's and those lists lend), one for
    // feature lists, one for indexer sets, so that the five arrays of a
    // list count against arrays only.
    Quarantine quarantine[3];
};

Quarantine &quarantineOf(Handles &h, HandleKind kind) {
    switch (kind) {
        case HandleKind::features:
            return h.quarantine[1];
        case HandleKind::indexers:
            return h.quarantine[2];
        default:
            return h.quarantine[0];
    }
}

Handles &handles() {
    static Handles *const table = new Handles;
    return *table;
}

// The state of handle, released for a value the table does not know.
HandleState stateOf(const void *handle) {
    Handles &h = handles();
    const std::shared_lock<std::shared_mutex> lock(h.mutex);
    const auto found = h.made.find(handle);
    return found == h.made.end() ? HandleState::released : found->second;
}

[[noreturn]] void refuseDead(HandleKind kind) {
    switch (kind) {
        case HandleKind::features:
            QL_ERROR(
                "The handle is not a live feature list: it was released, or no call of the "
                "library made it",
                QL_ERR_WRONG_DEVICE);
        case HandleKind::indexers:
            QL_ERROR(
                "The pointer is not a live indexer set: it was released, or "
                "ql_create_indexers did not make it",
                QL_ERR_WRONG_DEVICE);
        default:
            QL_ERROR(
                "The handle is not a live array: it was released, or no call of the library "
                "made it",
                QL_ERR_WRONG_DEVICE);
    }
}

}  // namespace

void noteHandleMade(const void *handle, HandleKind kind) {
    Handles &h = handles();
    const std::unique_lock<std::shared_mutex> lock(h.mutex);
    h.made[handle] = liveState(kind);
}

void noteHandleLent(const void *handle) {
    Handles &h = handles();
    const std::unique_lock<std::shared_mutex> lock(h.mutex);
    const auto found = h.made.find(handle);
    if (found != h.made.end() && found->second == HandleState::array)
        found->second = HandleState::lentArray;
}

bool claimRelease(const void *handle, HandleKind kind) noexcept {
    Handles &h = handles();
    const std::unique_lock<std::shared_mutex> lock(h.mutex);
    const auto found = h.made.find(handle);
    if (found == h.made.end() || found->second != liveState(kind)) return false;
    found->second = HandleState::released;
    return true;
}

void refuseRelease(const void *handle, HandleKind kind) {
    if (kind == HandleKind::array && stateOf(handle) == HandleState::lentArray)
        QL_ERROR(
            "The array belongs to a feature list, which releases it with the list: release "
            "the list (ql_release_features), or take a handle of your own with "
            "ql_retain_array and release that",
            QL_ERR_WRONG_DEVICE);
    refuseDead(kind);
}

void quarantineShell(const void *handle, HandleKind kind, void (*freeShell)(void *)) noexcept {
    Handles &h = handles();
    Shell evicted;
    {
        const std::unique_lock<std::shared_mutex> lock(h.mutex);
        Quarantine &q = quarantineOf(h, kind);
        Shell &slot = q.ring[q.next];
        evicted = slot;
        slot = Shell{handle, freeShell};
        q.next = (q.next + 1) % q.ring.size();
        // Forgotten before it is freed: once freed, the address may serve
        // another thread's new handle at once.
        if (evicted.handle) h.made.erase(evicted.handle);
    }
    if (evicted.handle) evicted.free(const_cast<void *>(evicted.handle));
}

void checkLive(const void *handle, HandleKind kind) {
    if (!serves(stateOf(handle), kind)) refuseDead(kind);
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

void emptyArrayObject(ql_array arr) {
    const auto &info = *static_cast<const common::ArrayInfo *>(arr);
    dispatchType(info.getType(), 0, [&](auto tag) {
        using T = typename decltype(tag)::type;
        // An array without elements holds no buffer.
        detail::Array<T> *empty = detail::newEmptyArray<T>();
        asArray<T>(arr) = *empty;
        detail::deleteArray<T>(empty);
    });
}

namespace {

void freeArrayShell(void *shell) {
    try {
        deleteArrayObject(static_cast<ql_array>(shell));
    } catch (...) {
        // Only a descriptor of no known type gets here, and the library makes
        // none.
    }
}

}  // namespace

void releaseArrayHandle(ql_array arr, HandleKind kind) {
    const int active = detail::activeDeviceIndex();
    int home = active;
    releaseHandle(
        arr, kind,
        [&] {
            // The buffer goes back to the books of the device it came from;
            // the device is switched only when that is not the active one.
            home = static_cast<const common::ArrayInfo *>(arr)->deviceIndex();
            if (home != active) detail::setDevice(home);
            emptyArrayObject(arr);
        },
        freeArrayShell);
    if (home != active) detail::setDevice(active);
}

void releaseTemporary(ql_array arr) noexcept {
    // The library made the handle and nothing else holds it, so the claim
    // succeeds and the object, of one of the twelve types, is freed. No
    // caller ever saw the handle, so its shell needs no quarantine; the
    // table forgets it before the address goes back to the allocator.
    if (arr == nullptr || !claimRelease(arr, HandleKind::array)) return;
    {
        Handles &h = handles();
        const std::unique_lock<std::shared_mutex> lock(h.mutex);
        h.made.erase(arr);
    }
    freeArrayShell(arr);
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
