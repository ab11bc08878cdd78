// What the element-wise entry points share: the backend's node creators,
// the type lists the families accept, the constants of the composed
// functions and the guard of their intermediate handles.
#pragma once

#include "cast.hpp"
#include "data.hpp"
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

// value in the element type T as ql_constant stores it (elementFromDouble).
template <typename T>
T fromDouble(double value) {
    return elementFromDouble<T>(value);
}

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
