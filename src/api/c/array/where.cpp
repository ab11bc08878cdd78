// ql_where: the positions of the non-zero elements of an array.
#include <ql/scan.h>

#include "handle.hpp"

#include <array/where.hpp>

ql_err ql_where(ql_array *out, const ql_array in) {
    return answer(out, [&]() -> ql_array {
        return withArray(in, 1, [](const auto &array) { return makeHandle(detail::where(array)); });
    });
}
