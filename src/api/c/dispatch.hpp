// The element-type dispatch of the function interface: maps a ql_dtype value
// to its C++ element type and calls a generic function with that type, so an
// entry point writes its per-type work once.
//
//     dispatchType(info.getType(), 1, [&](auto tag) {
//         using T = typename decltype(tag)::type;
//         ...
//     });
//
// A value outside the twelve element types, or a type the entry point does
// not accept (see TypeList), throws TypeError for the argument at argIndex.
#pragma once

#include "backend.hpp"
#include "backend_api.hpp"
#include "err_common.hpp"

#include <ql/defines.h>

#include <type_traits>

template <typename T>
struct TypeTag {
    using type = T;
};

template <typename... Types>
struct TypeList {};

// Every element type, in ql_dtype order.
using AllTypes = TypeList<float, detail::cfloat, double, detail::cdouble, char, int, unsigned,
                          unsigned char, long long, unsigned long long, short, unsigned short>;

namespace dispatch_detail {

// The TypeList of Types without its last entry.
template <typename Kept, typename... Types>
struct WithoutLast;
template <typename... Kept, typename Last>
struct WithoutLast<TypeList<Kept...>, Last> {
    using type = TypeList<Kept...>;
};
template <typename... Kept, typename Next, typename... Rest>
struct WithoutLast<TypeList<Kept...>, Next, Rest...> {
    using type = typename WithoutLast<TypeList<Kept..., Next>, Rest...>::type;
};

template <typename List>
struct FirstOf;
template <typename First, typename... Rest>
struct FirstOf<TypeList<First, Rest...>> {
    using type = First;
};

template <typename T, typename R, typename F, typename... Listed>
R callIfListed(TypeList<Listed...>, ql_dtype type, int argIndex, F &f) {
    if constexpr ((std::is_same_v<T, Listed> || ...)) {
        return f(TypeTag<T>{});
    } else {
        TYPE_ERROR(argIndex, type);
    }
}

}  // namespace dispatch_detail

// The TypeList of the backend's element types for a list macro of ql_dtype
// codes (X(f32) X(c32) ...), such as a family's list of accepted types:
//     dispatchType<QL_TYPE_LIST(QL_EXAMPLE_TYPES)>(type, 1, ...)
#define QL_TYPE_LIST_ITEM_(CODE) detail::TypeOf<CODE>,
#define QL_TYPE_LIST(LIST) \
    typename dispatch_detail::WithoutLast<TypeList<>, LIST(QL_TYPE_LIST_ITEM_) void>::type

template <typename List = AllTypes, typename F>
auto dispatchType(ql_dtype type, int argIndex, F &&f)
    -> decltype(f(TypeTag<typename dispatch_detail::FirstOf<List>::type>{})) {
    using R = decltype(f(TypeTag<typename dispatch_detail::FirstOf<List>::type>{}));
    using dispatch_detail::callIfListed;
    const List listed{};
    switch (type) {
        case f32: return callIfListed<float, R>(listed, type, argIndex, f);
        case c32: return callIfListed<detail::cfloat, R>(listed, type, argIndex, f);
        case f64: return callIfListed<double, R>(listed, type, argIndex, f);
        case c64: return callIfListed<detail::cdouble, R>(listed, type, argIndex, f);
        case b8: return callIfListed<char, R>(listed, type, argIndex, f);
        case s32: return callIfListed<int, R>(listed, type, argIndex, f);
        case u32: return callIfListed<unsigned, R>(listed, type, argIndex, f);
        case u8: return callIfListed<unsigned char, R>(listed, type, argIndex, f);
        case s64: return callIfListed<long long, R>(listed, type, argIndex, f);
        case u64: return callIfListed<unsigned long long, R>(listed, type, argIndex, f);
        case s16: return callIfListed<short, R>(listed, type, argIndex, f);
        case u16: return callIfListed<unsigned short, R>(listed, type, argIndex, f);
    }
    TYPE_ERROR(argIndex, type);
}
