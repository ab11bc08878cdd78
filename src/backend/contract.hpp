// The backend contract: what every backend library supplies to the code
// written once for both (the function interface in src/api/c, the shared
// headers and entries of src/backend), declared here once. A backend only
// defines these functions, and gives in three headers of its own folder the
// types they name:
//
//   types.hpp  the C++ type of each element code (TypeOf, dtype_traits),
//              cfloat, cdouble, uint, intl, uintl, and scalar<T>(double),
//              the one conversion of a double into an element value;
//   Param.hpp  the records a kernel launcher takes, and KernelRecords, which
//              names the input and output record (InParam, OutParam below);
//   Array.hpp  the typed array Array<T> over common::ArrayBase.
//
// Shared code includes this header for all of it, never those three (each
// backend's Array.hpp includes this header in turn, so the backend's own
// units see the same declarations). The device functions are in
// devices.hpp; an operation and the seams of a family are declared in the
// family's own shared header.
#pragma once

#include <types.hpp>

#include <Param.hpp>

#include <Array.hpp>

#include <devices.hpp>
#include <tables/optypes.hpp>
#include <tables/result_types.hpp>

#include <ql/defines.h>
#include <ql/dim4.hpp>

#include <cstddef>
#include <vector>

namespace QL_BACKEND {

// The record in which a launcher takes an input array, and the one in which
// it takes the array it writes. The shared entries convert their arrays to
// these.
template <typename T>
using InParam = typename KernelRecords::template In<T>;
template <typename T>
using OutParam = typename KernelRecords::template Out<T>;

// ---- Array factories ----------------------------------------------------

// A ready array of dims with an uninitialised buffer of its own.
template <typename T>
Array<T> emptyArray(const ql::dim4 &dims);

// A ready array holding a copy of dims.elements() host elements.
template <typename T>
Array<T> arrayFromHostData(const ql::dim4 &dims, const T *data);

// Takes over device memory that the caller hands to the library for good: a
// device pointer on CUDA, a cl_mem on OpenCL (the library's own buffer is
// shared, a caller's adopted).
template <typename T>
Array<T> arrayFromDeviceData(const ql::dim4 &dims, const void *data);

// A strided layout over device memory (adopted) or host memory (copied); the
// buffer holds offset + 1 + sum((d_i - 1) * s_i) elements.
template <typename T>
Array<T> createStridedArray(const ql::dim4 &dims, const ql::dim4 &strides, dim_t offset,
                            const T *data, bool isDevice);

// Every element value, as a pending expression (a scalar node).
template <typename T>
Array<T> constantArray(const ql::dim4 &dims, const T &value);

// A pending array of one scalar node of value.
template <typename T>
Array<T> scalarNodeArray(const ql::dim4 &dims, const T &value);

// A view of parent selected by one sequence per dimension; with copy, a view
// whose layout needs it (not dense along dimension 0, or backwards) is a
// compact copy instead.
template <typename T>
Array<T> subArray(const Array<T> &parent, const std::vector<ql_seq> &index, bool copy = true);

// The heap object behind a new handle (empty, evaluated, owner), and its
// release.
template <typename T>
Array<T> *newEmptyArray();
template <typename T>
void deleteArray(Array<T> *arr);

// ---- Data -----------------------------------------------------------------

// Copies bytes from host memory into the array's elements, from its first
// element on, and waits for the copy.
template <typename T>
void writeHostDataArray(Array<T> &arr, const T *data, size_t bytes);

// The same from device memory (a device pointer, or a cl_mem whose
// reference count is unchanged afterwards); not waited for.
template <typename T>
void writeDeviceDataArray(Array<T> &arr, const void *data, size_t bytes);

// Reads every element of src into host memory, packed in column-major
// order, and waits for the read.
template <typename T>
void copyData(T *dst, const Array<T> &src);

// The device memory of the array's buffer after evaluating it, its offset
// not added: the device pointer (CUDA) or cl_mem (OpenCL) callers of the
// interface use.
template <typename T>
void *rawDevicePointer(const Array<T> &arr);

// ---- Copies ---------------------------------------------------------------

// A new ready owner array with the elements of in in dense order.
template <typename T>
Array<T> copyArray(const Array<T> &in);

// Writes in into the existing array or view out, each element converted to
// outType. Both have the same number of dimensions; where their extents
// differ, the overlap is copied by index and the rest of out becomes 0.
// Complex to real pairs are refused (SupportError). A pending in of out's
// type and extents that reads nothing of out's buffer is evaluated straight
// into out (common::evaluatesInto), one fused kernel; in stays pending.
template <typename inType, typename outType>
void copyArray(Array<outType> &out, const Array<inType> &in);

// A new compact array of dims: the input element at the same coordinates
// times factor, converted to outType, where the coordinates lie inside in;
// default_value elsewhere. Pads or crops at the high end of each dimension.
template <typename inType, typename outType>
Array<outType> padArray(const Array<inType> &in, const ql::dim4 &dims, outType default_value,
                        double factor = 1.0);

// Multiplies every element of arr (of a view: the view's elements) by factor,
// in its own buffer; every array sharing the buffer sees the change.
template <typename T>
void scaleArrayInPlace(Array<T> &arr, double factor);

// ---- Element-wise nodes ---------------------------------------------------

// The result types of the element-wise operations (op_table.hpp).
template <ql_op_t op, typename Ti>
using BinaryResult = common::BinaryResultOf<op, Ti, cfloat, cdouble>;
template <ql_op_t op, typename Ti>
using UnaryResult = common::UnaryResultOf<op, Ti, cfloat, cdouble>;

// Each adds one node over its operands' expressions and returns a pending
// array holding it, evaluated at once when the tree outgrows the fusion
// limits.
//
// lhs op rhs for result dims odims; each operand's extent is odims' or 1 in
// every dimension (an extent of 1 is broadcast). The caller has checked
// types, devices and dims. Instances: the two-operand rows of the operation
// table, each for its operand types.
template <typename To, typename Ti, ql_op_t op>
Array<To> binaryOp(const Array<Ti> &lhs, const Array<Ti> &rhs, const ql::dim4 &odims);

// op applied to each element of in; the result has in's dims. Instances: the
// one-operand rows of the operation table.
template <typename To, typename Ti, ql_op_t op>
Array<To> unaryOp(const Array<Ti> &in);

// in converted to To: the input itself (sharing buffer and node) when the
// types agree, else a cast node. (The interface refuses a complex source
// with a real target before it calls.)
template <typename To, typename Ti>
Array<To> castTo(const Array<Ti> &in);

}  // namespace QL_BACKEND

// The backend the interface layer calls.
namespace detail = QL_BACKEND;
