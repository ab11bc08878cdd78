// ql_accum: the running sum of an array along one dimension.
#include <ql/scan.h>

#include "handle.hpp"

#include <scan.hpp>

#include <type_traits>

namespace {

// The backend scan that serves input type Ti: b8 is counted into u32, u8
// and u16 are summed in u32, s16 in s32, every other type in its own.
template <typename Ti>
struct AccumOf {
    static constexpr ql_op_t op = std::is_same_v<Ti, char> ? ql_notzero_t : ql_add_t;
    using To = std::conditional_t<std::is_same_v<Ti, char> || std::is_same_v<Ti, unsigned char> ||
                                      std::is_same_v<Ti, unsigned short>,
                                  unsigned, std::conditional_t<std::is_same_v<Ti, short>, int, Ti>>;
};

}  // namespace

ql_err ql_accum(ql_array *out, const ql_array in, const int dim) {
    return answer(out, [&]() -> ql_array {
        QL_ARG_ASSERT(2, dim >= 0);
        QL_ARG_ASSERT(2, dim < 4);
        const common::ArrayInfo &info = getInfo(in);
        if (dim >= info.dims().ndims()) return retain(in);
        return dispatchType(info.getType(), 1, [&](auto tag) {
            using Ti = typename decltype(tag)::type;
            using A = AccumOf<Ti>;
            return makeHandle(detail::scan<A::op, Ti, typename A::To>(asArray<Ti>(in), dim));
        });
    });
}
