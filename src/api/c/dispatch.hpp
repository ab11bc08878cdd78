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

#include <contract.hpp>
#include <core/err_common.hpp>
#include <tables/type_table.hpp>

#include <ql/defines.h>

#include <string>
#include <type_traits>

template <typename T>
struct TypeTag {
    using type = T;
};

template <typename... Types>
struct TypeList {};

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

}  // namespace dispatch_detail

// The interface's names of the types of a list, as a refusal names them:
// "f32, f64".
template <typename... Listed>
std::string typeNames(TypeList<Listed...>) {
    std::string names;
    for (const char *name : {common::dtypeCode(detail::dtype_traits<Listed>::ql_type)...})
        names += (names.empty() ? "" : ", ") + std::string(name);
    return names;
}

namespace dispatch_detail {

template <typename T, typename R, typename F, typename... Listed>
R callIfListed(TypeList<Listed...> listed, ql_dtype type, int argIndex, F &f) {
    if constexpr ((std::is_same_v<T, Listed> || ...)) {
        return f(TypeTag<T>{});
    } else {
        QL_TYPE_ERROR_ACCEPTING(argIndex, type, typeNames(listed));
    }
}

}  // namespace dispatch_detail

// The TypeList of the backend's element types for a list macro of ql_dtype
// codes (X(f32) X(c32) ...), such as a family's list of accepted types:
//     dispatchType<QL_TYPE_LIST(QL_EXAMPLE_TYPES)>(type, 1, ...)
#define QL_TYPE_LIST_ITEM_(CODE, ...) detail::TypeOf<CODE>,
#define QL_TYPE_LIST(LIST) \
    typename dispatch_detail::WithoutLast<TypeList<>, LIST(QL_TYPE_LIST_ITEM_) void>::type

// Every element type, in ql_dtype order.
using AllTypes = QL_TYPE_LIST(QL_TYPE_TABLE);

namespace dispatch_detail {

template <template <typename> class Keep, typename List>
struct Select;
template <template <typename> class Keep>
struct Select<Keep, TypeList<>> {
    using type = TypeList<>;
};
template <template <typename> class Keep, typename First, typename... Rest>
struct Select<Keep, TypeList<First, Rest...>> {
    using rest = typename Select<Keep, TypeList<Rest...>>::type;
    template <typename R>
    struct Prepend;
    template <typename... R>
    struct Prepend<TypeList<R...>> {
        using type = std::conditional_t<Keep<First>::value, TypeList<First, R...>, TypeList<R...>>;
    };
    using type = typename Prepend<rest>::type;
};

template <typename T>
struct IsReal : std::bool_constant<!common::isComplexType(detail::dtype_traits<T>::ql_type)> {};
template <typename T>
struct IsIntegerOrBool
    : std::bool_constant<!common::isFloatingType(detail::dtype_traits<T>::ql_type)> {};
template <typename T>
struct IsRealFloating
    : std::bool_constant<common::isRealFloatingType(detail::dtype_traits<T>::ql_type)> {};

}  // namespace dispatch_detail

// The groups families accept, derived from the type table.
using RealTypes = typename dispatch_detail::Select<dispatch_detail::IsReal, AllTypes>::type;
using IntegerTypes =
    typename dispatch_detail::Select<dispatch_detail::IsIntegerOrBool, AllTypes>::type;
using FloatTypes =
    typename dispatch_detail::Select<dispatch_detail::IsRealFloating, AllTypes>::type;

template <typename List = AllTypes, typename F>
auto dispatchType(ql_dtype type, int argIndex, F &&f)
    -> decltype(f(TypeTag<typename dispatch_detail::FirstOf<List>::type>{})) {
    using R = decltype(f(TypeTag<typename dispatch_detail::FirstOf<List>::type>{}));
    using dispatch_detail::callIfListed;
    const List listed{};
    switch (type) {
#define QL_DISPATCH_CASE_(CODE, ...) \
    case CODE:                       \
        return callIfListed<detail::TypeOf<CODE>, R>(listed, type, argIndex, f);
        QL_TYPE_TABLE(QL_DISPATCH_CASE_)
#undef QL_DISPATCH_CASE_
    }
    QL_TYPE_ERROR_ACCEPTING(argIndex, type, typeNames(listed));
}
