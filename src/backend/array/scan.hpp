// The inclusive scan of an array along one dimension, both backends: the
// operation (entries/array/scan.cpp), the accumulation rule both the interface and
// the instances follow, and the launcher each backend defines
// (cuda/kernel/array/scan_*.cu, opencl/kernel/array/scan.cpp).
#pragma once

#include <contract.hpp>
#include <tables/optypes.hpp>
#include <tables/type_table.hpp>
#include <tables/instances.hpp>

namespace common {

// The type a scan of input type in accumulates in: b8 is counted into u32,
// u8 and u16 are summed in u32, s16 in s32, every other type in its own.
constexpr ql_dtype scanAccumType(ql_dtype in) {
    switch (in) {
        case b8:
        case u8:
        case u16:
            return u32;
        case s16:
            return s32;
        default:
            return in;
    }
}

// The combination of a scan of input type in: b8 counts its non-zero
// elements, every other type adds.
constexpr ql_op_t scanOp(ql_dtype in) { return in == b8 ? ql_notzero_t : ql_add_t; }

}  // namespace common

namespace QL_BACKEND {

// The scan that serves input type Ti (all twelve): its combination and the
// element type of its result.
template <typename Ti>
struct ScanOf {
    static constexpr ql_op_t op = common::scanOp(dtype_traits<Ti>::ql_type);
    using To = TypeOf<common::scanAccumType(dtype_traits<Ti>::ql_type)>;
};
template <typename Ti>
using ScanTo = typename ScanOf<Ti>::To;

// A new dense array of in's extents whose element i along dim is the
// combination (ql_add_t: the running sum in To; ql_notzero_t: the running
// count of non-zero elements) of in's elements 0 to i of the same line.
// in may be a view or a pending expression (evaluated first). The passes are
// queued on the active device's stream or queue; the call does not wait for
// them. dim outside 0 to 3 throws ArgumentError. Instances: ScanOf<Ti> for
// each of the twelve types (QL_SCAN_ARGS).
template <ql_op_t op, typename Ti, typename To>
Array<To> scan(const Array<Ti> &in, const int dim);

namespace kernel {

// The passes of an inclusive scan of in into out (same extents, which have
// elements; dimension 0 contiguous in both) along dim, 0 to 3, queued
// without waiting; in and out may be the same array.
template <ql_op_t op, typename Ti, typename To>
void scan(OutParam<To> out, InParam<Ti> in, const int dim);

}  // namespace kernel

}  // namespace QL_BACKEND

// The template arguments <op, Ti, To> of the scan of input type code D,
// spelled in the backend's types: the instances of both backends are
// QL_INSTANCES_ARGS(F, QL_SCAN_ARGS, QL_TYPE_TABLE).
#define QL_SCAN_ARGS(D)                                                         \
    ::QL_BACKEND::ScanOf<::QL_BACKEND::TypeOf<D>>::op, ::QL_BACKEND::TypeOf<D>, \
        ::QL_BACKEND::ScanTo<::QL_BACKEND::TypeOf<D>>
