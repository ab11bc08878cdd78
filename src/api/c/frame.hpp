// The entry-point frame of the function interface and its answer forms.
//
// Every entry point runs its body in frame() (err_common.hpp): an exception
// becomes its code and stored text, nothing escapes. An entry point whose
// leading arguments receive its answer uses an answer form instead, which
// checks the places, initialises the library when the answer is an array,
// and writes the answer only once all work has succeeded, so a failing call
// leaves the caller's places as they were:
//   return answer(out, [&] { ...; return value; });
//   return answer(first, second, [&] { ...; return std::pair{a, b}; });
//   return answer(first, second, third, [&] { ...; return std::tuple{a, b, c}; });
#pragma once

#include <core/err_common.hpp>
#include "init_state.hpp"

#include <ql/defines.h>

#include <tuple>
#include <type_traits>
#include <utility>

using common::frame;

// The frame of an entry point whose first argument receives its answer: a
// null out throws ArgumentError for position 0; when the answer is an array
// the library is initialised next (api::ensureInitialised); the answer is
// written only when make succeeded.
template <typename R, typename F>
ql_err answer(R *out, F &&make) {
    return frame([&] {
        QL_ARG_ASSERT(0, out != nullptr);
        if constexpr (std::is_same_v<R, ql_array>) api::ensureInitialised();
        const R result = make();
        *out = result;
    });
}

// The frame of an entry point whose first two arguments receive its answer:
// first and second must not be null (ArgumentError for position 0 or 1) nor
// the same place (position 1); when either answer is an array the library is
// initialised next; make returns both answers as a pair, and both are written
// only when it succeeded. Array answers come from makeHandles (handle.hpp),
// which leaves no handle behind when the second cannot be made.
template <typename R1, typename R2, typename F>
ql_err answer(R1 *first, R2 *second, F &&make) {
    return frame([&] {
        QL_ARG_ASSERT(0, first != nullptr);
        QL_ARG_ASSERT(1, second != nullptr);
        QL_ARG_ASSERT(1, static_cast<const void *>(first) != static_cast<const void *>(second));
        if constexpr (std::is_same_v<R1, ql_array> || std::is_same_v<R2, ql_array>)
            api::ensureInitialised();
        const std::pair<R1, R2> result = make();
        *first = result.first;
        *second = result.second;
    });
}

// The frame of an entry point whose first three arguments receive its
// answer: none may be null (ArgumentError for position 0, 1 or 2) nor share
// a place with an earlier one (the later position); when any answer is an
// array the library is initialised next; make returns the three answers as
// a tuple, and all are written only when it succeeded. Array answers come
// from makeHandles (handle.hpp), which leaves no handle behind when a later
// one cannot be made.
template <typename R1, typename R2, typename R3, typename F>
ql_err answer(R1 *first, R2 *second, R3 *third, F &&make) {
    return frame([&] {
        const void *const p1 = first, *const p2 = second, *const p3 = third;
        QL_ARG_ASSERT(0, first != nullptr);
        QL_ARG_ASSERT(1, second != nullptr);
        QL_ARG_ASSERT(1, p1 != p2);
        QL_ARG_ASSERT(2, third != nullptr);
        QL_ARG_ASSERT(2, p3 != p1 && p3 != p2);
        if constexpr (std::is_same_v<R1, ql_array> || std::is_same_v<R2, ql_array> ||
                      std::is_same_v<R3, ql_array>)
            api::ensureInitialised();
        const std::tuple<R1, R2, R3> result = make();
        *first = std::get<0>(result);
        *second = std::get<1>(result);
        *third = std::get<2>(result);
    });
}
