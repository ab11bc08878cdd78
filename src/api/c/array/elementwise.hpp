// What the element-wise entry points share: the backend's node creators,
// the type lists the families accept and the constants of the composed
// functions (their intermediate handles are guarded by HandleGuard).
#pragma once

#include "cast_array.hpp"
#include "data.hpp"
#include "dispatch.hpp"
#include "handle.hpp"
#include "type_util.hpp"

#include <tables/optypes.hpp>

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
ql_array constantHandle(const common::ArrayInfo &info, double value);
