// Join, written once for both backends: compiled into each backend library
// in its namespace (QL_BACKEND).
#include <array/join.hpp>

#include <plans/shape_rules.hpp>
#include <array/shape_types.hpp>

namespace QL_BACKEND {

namespace {

// Both joins become a list of pointers to the caller's arrays, which joinAll passes to
// common::joinInputs with two callables: one that allocates the output and one that writes a
// single input into it at a given offset. The kernel therefore handles one input per launch,
// whatever the number of inputs.
template <typename T>
Array<T> joinAll(const int dim, const std::vector<const Array<T> *> &inputs) {
    return common::joinInputs(dim, inputs, emptyArray<T>,
                              [](Array<T> &out, const Array<T> &in, const ql::dim4 &offset) {
                                  const InParam<T> src = in;
                                  kernel::join<T>(out, src, offset.get());
                              });
}

}  // namespace

template <typename T>
Array<T> join(const int dim, const Array<T> &first, const Array<T> &second) {
    // The pointers refer to the caller's arrays, so they need to stay valid only until joinAll
    // returns.
    return joinAll<T>(dim, {&first, &second});
}

template <typename T>
Array<T> join(const int dim, const std::vector<Array<T>> &inputs) {
    return joinAll<T>(dim, common::joinList(inputs));
}

#define QL_INSTANTIATE_JOIN_TYPE(T)                                           \
    template Array<T> join<T>(const int, const Array<T> &, const Array<T> &); \
    template Array<T> join<T>(const int, const std::vector<Array<T>> &);
#define QL_INSTANTIATE_JOIN(D) QL_INSTANTIATE_JOIN_TYPE(TypeOf<D>)
QL_SHAPE_TYPES(QL_INSTANTIATE_JOIN)
#undef QL_INSTANTIATE_JOIN
#undef QL_INSTANTIATE_JOIN_TYPE

}  // namespace QL_BACKEND
