// Select: element by element from one of two operands under a b8 condition.
#pragma once

#include <contract.hpp>

#include <ql/dim4.hpp>

namespace QL_BACKEND {

// out = a where cond is non-zero, else b. Every operand is read through its
// own offset and strides, at index 0 along a dimension where its extent is 1
// and out's is larger; out is written through its own. out may be a itself.
template <typename T>
void select(Array<T> &out, const Array<char> &cond, const Array<T> &a, const Array<T> &b);

// out = a where cond is non-zero, else b (flip false); b where cond is
// non-zero, else a (flip true). cond, a and out have one shape.
template <typename T, bool flip>
void select_scalar(Array<T> &out, const Array<char> &cond, const Array<T> &a, const T b);

namespace kernel {

// out(o) = cond(o) ? a(o) : b(o); an operand of extent 1 along a dimension
// is repeated along it.
template <typename T>
void select(OutParam<T> out, InParam<char> cond, InParam<T> a, InParam<T> b);

// out(o) = a(o) where (cond(o) is non-zero) differs from flip, else b.
template <typename T, bool flip>
void select_scalar(OutParam<T> out, InParam<char> cond, InParam<T> a, T b);

}  // namespace kernel

}  // namespace QL_BACKEND
