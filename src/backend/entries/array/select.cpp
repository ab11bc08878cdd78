// Select, written once for both backends: compiled into each backend library
// in its namespace (QL_BACKEND).
#include <array/select.hpp>
#include <tables/instances.hpp>

#include <array/shape_types.hpp>
#include <write_sources.hpp>

namespace QL_BACKEND {

// A pending output (the target of a replace) is evaluated into a buffer of
// its own, then the operands. An operand in the output's buffer at other
// positions (a replace of one view by another of the same array) is read
// from a copy: the kernel writes the output while it reads the operands.
template <typename T>
void select(Array<T> &out, const Array<char> &cond, const Array<T> &a, const Array<T> &b) {
    if (out.elements() == 0) return;
    out.eval();
    const Array<char> condRead = readBeforeWriting(out, cond, ReadsAt::writtenPosition);
    const Array<T> aRead = readBeforeWriting(out, a, ReadsAt::writtenPosition);
    const Array<T> bRead = readBeforeWriting(out, b, ReadsAt::writtenPosition);
    const InParam<char> c = condRead;
    const InParam<T> pa = aRead;
    const InParam<T> pb = bRead;
    kernel::select<T>(out, c, pa, pb);
}

template <typename T, bool flip>
void select_scalar(Array<T> &out, const Array<char> &cond, const Array<T> &a, const T b) {
    if (out.elements() == 0) return;
    out.eval();
    const Array<char> condRead = readBeforeWriting(out, cond, ReadsAt::writtenPosition);
    const Array<T> aRead = readBeforeWriting(out, a, ReadsAt::writtenPosition);
    const InParam<char> c = condRead;
    const InParam<T> pa = aRead;
    kernel::select_scalar<T, flip>(out, c, pa, b);
}

QL_INSTANCES(select, QL_SHAPE_TYPES)
QL_SELECT_SCALAR_INSTANCES(select_scalar)

}  // namespace QL_BACKEND
