// What the element-wise entry points share: the backend's node creators,
// the type lists the families accept, the constants of the composed
// functions and the guard of their intermediate handles.
#pragma once

#include "cast.hpp"
#include "dispatch.hpp"
#include "handle.hpp"
#include "type_util.hpp"

#include <optypes.hpp>

#if defined(QL_BUILD_CUDA_BACKEND)
#include <arith.hpp>
#include <cast.hpp>
#include <unary.hpp>
#elif defined(QL_BUILD_OPENCL_BACKEND)
#include <jit/creators.hpp>
#endif

#include <ql/defines.h>
#include <ql/dim4.hpp>

#include <cstring>
#include <type_traits>

template <typename T>
constexpr bool isComplex() {
    return std::is_same<T, detail::cfloat>::value || std::is_same<T, detail::cdouble>::value;
}

// The real type of a complex type's parts.
template <typename Tc>
using PartType = std::conditional_t<std::is_same<Tc, detail::cdouble>::value, double, float>;

// value in the element type T: a complex type gets it as its real part with
// imaginary part 0; the other types by a plain conversion.
template <typename T>
T fromDouble(double value) {
    if constexpr (isComplex<T>()) {
        // Both backends lay out a complex value as its two parts in order.
        using R          = PartType<T>;
        const R parts[2] = {static_cast<R>(value), R(0)};
        T out;
        static_assert(sizeof(out) == sizeof(parts), "complex layout");
        std::memcpy(&out, parts, sizeof(out));
        return out;
    } else {
        return static_cast<T>(value);
    }
}

// A pending array of dims whose every element is value (a complex type gets
// it as its real part). Dims without elements are refused as the constants
// of the interface refuse them: DimensionError 203, "ndims >= 1".
template <typename T>
detail::Array<T> constantArray(const ql::dim4 &dims, double value);

// A new handle of such a constant with the dims and type of info.
ql_array constantHandle(const ArrayInfo &info, double value);

// Owns the handle an inner entry point wrote, and releases it on every path.
class HandleGuard {
    ql_array handle_ = nullptr;

  public:
    HandleGuard() = default;
    explicit HandleGuard(ql_array handle) : handle_(handle) {}
    HandleGuard(const HandleGuard &) = delete;
    HandleGuard &operator=(const HandleGuard &) = delete;
    ~HandleGuard();

    // Where the inner call writes its result.
    ql_array *out() { return &handle_; }
    ql_array get() const { return handle_; }
    // Hands the handle over to the caller; the guard no longer owns it.
    ql_array take() {
        const ql_array handle = handle_;
        handle_               = nullptr;
        return handle;
    }
    // Releases now; a failed release throws with its code.
    void release();
};
