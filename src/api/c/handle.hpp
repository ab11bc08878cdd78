// Array handles of the function interface. A handle is the address of a heap
// object `detail::Array<T>` made for that handle alone; every such object
// begins with its ArrayInfo, so the descriptor of any handle can be read
// without knowing T. A table of the handles made (arrays and feature lists)
// lets every call refuse a released handle, or a value no call of the
// library made, before it reads the object behind it.
#pragma once

#include <contract.hpp>
#include "dispatch.hpp"
#include <core/err_common.hpp>
#include "frame.hpp"

#include <core/ArrayInfo.hpp>

#include <ql/defines.h>
#include <ql/dim4.hpp>

#include <tuple>
#include <type_traits>
#include <utility>

// What a handle of the function interface stands for: an array the caller
// owns, an array that a feature list lends (the list releases it), a feature
// list, or an indexer set of ql_create_indexers.
enum class HandleKind : unsigned char { array, lentArray, features, indexers };

// The table of the handles made: every handle made is noted with its kind,
// and noted as released when it is.
void noteHandleMade(const void *handle, HandleKind kind);

// Marks a live array handle as lent by the feature list that now holds it:
// it stays live for every call, but only the list's release (kind
// lentArray) may release it.
void noteHandleLent(const void *handle);

// Throws QlError 208, with a line that names the cause (the handle is no
// live array, feature list or indexer set: released, or never made by the
// library), unless handle is a live handle of kind: a released handle, a
// value no call of the library made and a handle of the other kind are
// refused before anything behind them is read. An array a feature list
// lends is a live array.
void checkLive(const void *handle, HandleKind kind);

// claimRelease marks a live handle of kind as released, in one step with
// the check that it is one under the table's lock, and says whether it was
// one; an array that a feature list lends is claimed only with kind
// lentArray. refuseRelease throws the refusal of a claim that failed: an
// array that a feature list lends says so, any other handle as checkLive.
bool claimRelease(const void *handle, HandleKind kind) noexcept;
[[noreturn]] void refuseRelease(const void *handle, HandleKind kind);

// Keeps the shell of a released handle (the object behind it, whose
// contents were freed) out of the allocator's reach, so that no new handle
// takes its address while a stale copy of the handle may still be called:
// the shells of the last kQuarantinedShells releases of each kind (arrays,
// feature lists, indexer sets) stay allocated and their handles refused
// (208); the oldest is then freed with freeShell and forgotten by the table.
constexpr size_t kQuarantinedShells = 4096;
void quarantineShell(const void *handle, HandleKind kind, void (*freeShell)(void *)) noexcept;

// Releases a live handle of kind: of two releases of the same handle only
// the first claims it and goes on, and the second is refused (208, as in
// checkLive). destroy then frees what the object holds; the mark comes
// first, so that no other thread's call reads the object meanwhile. When
// destroy throws, it freed nothing and the handle is live again. The object
// itself goes to the quarantine (quarantineShell).
template <typename Destroy>
void releaseHandle(const void *handle, HandleKind kind, Destroy &&destroy,
                   void (*freeShell)(void *)) {
    if (!claimRelease(handle, kind)) refuseRelease(handle, kind);
    try {
        destroy();
    } catch (...) {
        noteHandleMade(handle, kind);
        throw;
    }
    quarantineShell(handle, kind, freeShell);
}

// Releases the array behind a handle of kind array (the caller's) or
// lentArray (a feature list releasing its own), on the device it lives on;
// the device active before stays active. Its buffer is given back now, its
// shell quarantined.
void releaseArrayHandle(ql_array arr, HandleKind kind);

// The descriptor of arr, which must be a live array handle (checkLive). With
// check, an array that lives on another device than the active one throws
// QlError 208 ("Input Array not created on current device"); devices count
// as the same when their indexes are. A null handle throws QlError 201.
const common::ArrayInfo &getInfo(const ql_array arr, bool check = true);

// The backend array behind a handle whose element type the caller has chosen
// by the descriptor. The non-const form serves entry points that change it.
template <typename T>
const detail::Array<T> &asArray(const ql_array &arr) {
    return *static_cast<const detail::Array<T> *>(arr);
}

template <typename T>
detail::Array<T> &asArray(ql_array &arr) {
    return *static_cast<detail::Array<T> *>(arr);
}

// Calls work with the backend array behind arr (device check), typed by the
// descriptor, and returns what work returns; a type outside the twelve throws
// TypeError for the argument at argIndex.
template <typename Work>
auto withArray(const ql_array arr, int argIndex, Work &&work) {
    const common::ArrayInfo &info = getInfo(arr);
    return dispatchType(info.getType(), argIndex, [&](auto tag) {
        using T = typename decltype(tag)::type;
        return work(asArray<T>(arr));
    });
}

// A new handle whose object shares result's buffer and pending expression, so
// result (usually a temporary) may go afterwards.
template <typename T>
ql_array makeHandle(const detail::Array<T> &result) {
    detail::Array<T> *out = detail::newEmptyArray<T>();
    try {
        *out = result;
        noteHandleMade(out, HandleKind::array);
    } catch (...) {
        detail::deleteArray<T>(out);
        throw;
    }
    return static_cast<ql_array>(out);
}

// The same for an answer from the descriptor alone, looked up with or
// without the device check.
template <typename R, typename F>
ql_err answerFromInfo(R *out, const ql_array arr, bool check, F &&query) {
    return answer(out, [&]() -> R { return query(getInfo(arr, check)); });
}

// A second handle to the data of in (device check; a type outside the
// twelve throws TypeError for position 1).
ql_array retain(const ql_array in);

// Frees the object behind an array handle that its caller has claimed
// (claimRelease); a descriptor of a type outside the twelve throws TypeError
// for position 0 and frees nothing.
void deleteArrayObject(ql_array arr);

// Empties the object behind a claimed array handle: its buffer and pending
// expression are let go, the object itself (its type kept) stays.
void emptyArrayObject(ql_array arr);

// Destroys the array behind a handle that an entry point made for its own
// use within one call. Such an array lives on the active device, so no
// device is switched and nothing can fail: unlike ql_release_array, whose
// device switch can fail and leave the array alive, this never loses the
// array nor turns a computed result into a failure.
void releaseTemporary(ql_array arr) noexcept;

// Owns a handle that an inner entry point wrote, and releases it on every
// path (releaseTemporary).
class HandleGuard {
    ql_array handle_ = nullptr;

  public:
    HandleGuard() = default;
    explicit HandleGuard(ql_array handle) : handle_(handle) {}
    HandleGuard(const HandleGuard &) = delete;
    HandleGuard &operator=(const HandleGuard &) = delete;
    ~HandleGuard() { releaseTemporary(handle_); }

    // Where the inner call writes its result.
    ql_array *out() { return &handle_; }
    ql_array get() const { return handle_; }
    // Hands the handle over to the caller; the guard no longer owns it.
    ql_array take() {
        const ql_array handle = handle_;
        handle_ = nullptr;
        return handle;
    }
    // Releases now.
    void release() { releaseTemporary(take()); }
};

// Handles for the two answers of a two-output entry point (answer(first,
// second, make) of frame.hpp): when the second cannot be made, the first is
// released again, so a failure leaves no handle behind.
template <typename T1, typename T2>
std::pair<ql_array, ql_array> makeHandles(const detail::Array<T1> &first,
                                          const detail::Array<T2> &second) {
    HandleGuard made(makeHandle<T1>(first));
    const ql_array other = makeHandle<T2>(second);
    return {made.take(), other};
}

// The same for the three answers of a three-output entry point.
template <typename T1, typename T2, typename T3>
std::tuple<ql_array, ql_array, ql_array> makeHandles(const detail::Array<T1> &first,
                                                     const detail::Array<T2> &second,
                                                     const detail::Array<T3> &third) {
    HandleGuard made(makeHandle<T1>(first)), next(makeHandle<T2>(second));
    const ql_array last = makeHandle<T3>(third);
    return {made.take(), next.take(), last};
}

// The four extents formed from the interface's shape pair: ndims from 1 to
// 4, each given extent at least 1, the others 1. Throws DimensionError for
// position 1 (ndims) or dimsIndex (an extent), ArgumentError for position
// dimsIndex when dims is null. Defined with the generator entry points
// (data.cpp).
ql::dim4 verifyDims(const unsigned ndims, const dim_t *const dims, const int dimsIndex = 2);

// Whether an array of dims (extents at least 0) with elements of elementSize
// bytes can be counted: its default strides (the running products of the
// extents, which an empty extent further on does not bound), its element
// count and its byte count fit in dim_t. Extents whose product wraps around
// would otherwise describe a small or empty array.
bool elementsFit(const ql::dim4 &dims, size_t elementSize);

// The same for a strided layout over its first ndims extents (each at least
// 0) and strides (each at least 1): its element count and its reach, offset
// + 1 + sum((dims[i] - 1) * strides[i]) elements from the start of the data,
// and the stride that continues the layout past ndims. A layout without
// elements needs no reach.
bool layoutFits(const unsigned ndims, const dim_t *dims, const dim_t *strides, dim_t offset,
                size_t elementSize);
