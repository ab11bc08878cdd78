// ql_accum: the running sum of an array along one dimension.
#include <ql/scan.h>

#include "handle.hpp"

#include <scan.hpp>

namespace {

// The backend scan that serves input type Ti: b8 is counted, the 8- and
// 16-bit integers are summed in 32 bits, every other type in its own.
template <typename Ti>
struct AccumOf {
    static constexpr ql_op_t op = ql_add_t;
    using To                    = Ti;
};
template <>
struct AccumOf<char> {
    static constexpr ql_op_t op = ql_notzero_t;
    using To                    = unsigned;
};
template <>
struct AccumOf<unsigned char> {
    static constexpr ql_op_t op = ql_add_t;
    using To                    = unsigned;
};
template <>
struct AccumOf<unsigned short> {
    static constexpr ql_op_t op = ql_add_t;
    using To                    = unsigned;
};
template <>
struct AccumOf<short> {
    static constexpr ql_op_t op = ql_add_t;
    using To                    = int;
};

}  // namespace

ql_err ql_accum(ql_array *out, const ql_array in, const int dim) {
    return answer(out, [&]() -> ql_array {
        ARG_ASSERT(2, dim >= 0);
        ARG_ASSERT(2, dim < 4);
        const ArrayInfo &info = getInfo(in);
        if (dim >= info.dims().ndims()) return retain(in);
        return dispatchType(info.getType(), 1, [&](auto tag) {
            using Ti = typename decltype(tag)::type;
            using A  = AccumOf<Ti>;
            return makeHandle(detail::scan<A::op, Ti, typename A::To>(asArray<Ti>(in), dim));
        });
    });
}
