// ql::array, the value type of the class interface, its indexing proxy and
// the element-wise operators.
#pragma once

#include <ql/array.h>
#include <ql/complex.hpp>
#include <ql/cpp_types.hpp>
#include <ql/defines.h>
#include <ql/dim4.hpp>
#include <ql/exception.hpp>
#include <ql/seq.hpp>

#include <cstddef>

struct ql_index_t;

namespace ql {

class index;

#define QL_DECLARE_KIND_TEST(NAME, ENTRY) bool NAME() const;

// Proxies of one row, column or slice, or of a range of them (first to last).
#define QL_DECLARE_SELECTORS                           \
    array_proxy row(int pos);                          \
    const array_proxy row(int pos) const;              \
    array_proxy rows(int first, int last);             \
    const array_proxy rows(int first, int last) const; \
    array_proxy col(int pos);                          \
    const array_proxy col(int pos) const;              \
    array_proxy cols(int first, int last);             \
    const array_proxy cols(int first, int last) const; \
    array_proxy slice(int pos);                        \
    const array_proxy slice(int pos) const;            \
    array_proxy slices(int first, int last);           \
    const array_proxy slices(int first, int last) const;

// One array: it owns exactly one handle of the function interface, which it
// releases when it goes. Copies take a handle of their own on the same data;
// writing through an indexing proxy gives the written array a new handle, so
// its copies keep their values. Other writes go into the shared buffer:
// write() into an evaluated array that owns its buffer changes every copy
// (after b = a; b.write(...), a holds the new values too) and what pending
// expressions over it (p = a + 1) read; take copy() first to keep the old
// values. Likewise the in-place calls (transposeInPlace, replace, luInPlace)
// on an array made from an indexed region write into the region's parent.
class QL_API array {
    ql_array arr;

  public:
    // The region of a parent array that indexing selects. It reads as an array
    // and writes into its parent when assigned to. It must not outlive the
    // array it was made from nor the index arrays it was made with.
    class QL_API array_proxy {
        struct ProxyState;
        ProxyState *impl;

      public:
        array_proxy(array &parent, const ql_index_t *indices, bool linear = false);
        array_proxy(const array_proxy &other);
        ~array_proxy();

        array_proxy &operator=(const array &other);
        array_proxy &operator=(const array_proxy &other);
#define QL_PROXY_SCALAR_ASSIGN(S, TY, ...) array_proxy &operator=(const S &value);
        QL_FOR_SCALAR_TYPES(QL_PROXY_SCALAR_ASSIGN, )
#undef QL_PROXY_SCALAR_ASSIGN

#define QL_PROXY_COMPOUND_SCALAR(S, TY, OP) array_proxy &operator OP(const S &value);
#define QL_PROXY_COMPOUND(OP, ENTRY, BOP, ...)          \
    array_proxy &operator OP(const array &other);       \
    array_proxy &operator OP(const array_proxy &other); \
    QL_FOR_SCALAR_TYPES(QL_PROXY_COMPOUND_SCALAR, OP)
        QL_FOR_COMPOUND_OPERATORS(QL_PROXY_COMPOUND, )
#undef QL_PROXY_COMPOUND
#undef QL_PROXY_COMPOUND_SCALAR

        // The selected region as a new array. The non-const form moves a
        // gfor batch dimension to the last position.
        operator array();
        operator array() const;

        // The queries of the array class, answered for the selected region.
        array H() const;
        array T() const;
        array as(ql_dtype type) const;
        size_t bytes() const;
        array copy() const;
        dim4 dims() const;
        dim_t dims(unsigned dim) const;
        dim_t elements() const;
        void eval() const;
        void host(void *ptr) const;
        QL_FOR_KIND_TESTS(QL_DECLARE_KIND_TEST)
        // Not complex: the negation of iscomplex.
        bool isreal() const;
        unsigned numdims() const;
        ql_dtype type() const;

        template <typename U>
        U *host() const;
        template <typename U>
        U *device() const;
        template <typename U>
        U scalar() const;

        // A new handle of the selected region, owned by the caller.
        ql_array get();
        ql_array get() const;

        QL_DECLARE_SELECTORS

        // Unlocks the device buffer of the parent array.
        void unlock() const;

        // Logical not and negation of the region.
        array operator!() const;
        array operator-() const;
    };

    // An empty f32 array.
    array();
    // Adopts the handle: the array releases it when it goes.
    explicit array(const ql_array handle);
    array(const array &in);
    // Takes other's handle. A moved-from array holds no handle: it may be
    // destroyed, assigned to (by copy, by move or with set) and moved from
    // again; get() gives a null handle, and every query or operation on it
    // throws ql::exception with code 201 (QL_ERR_INVALID_ARRAY).
    array(array &&other) noexcept;

    // Uninitialised arrays of the given extents (missing extents are 1).
    explicit array(const dim4 &dims, ql_dtype ty = f32);
    explicit array(dim_t dim0, ql_dtype ty = f32);
    array(dim_t dim0, dim_t dim1, ql_dtype ty = f32);
    array(dim_t dim0, dim_t dim1, dim_t dim2, ql_dtype ty = f32);
    array(dim_t dim0, dim_t dim1, dim_t dim2, dim_t dim3, ql_dtype ty = f32);

    // The input's data with new extents of the same element count.
    array(const array &input, const dim4 &dims);
    array(const array &input, dim_t dim0, dim_t dim1 = 1, dim_t dim2 = 1, dim_t dim3 = 1);

    // An array of U's element type holding the pointed-to values: copied from
    // host memory, or taken over from device memory (which the library then
    // releases; the caller must not free it). The values are read in
    // column-major order, dimension 0 fastest: element (i, j) is
    // pointer[i + j * dim0]. Row-major data, such as a camera frame of 480
    // rows of 640 pixels, given as (480, 640) comes out scrambled with no
    // error; give it as (640, 480) and transpose() when rows must lie along
    // dimension 0.
    template <typename U>
    array(const dim4 &dims, const U *pointer, ql_source src = qlHost);
    template <typename U>
    array(dim_t dim0, const U *pointer, ql_source src = qlHost);
    template <typename U>
    array(dim_t dim0, dim_t dim1, const U *pointer, ql_source src = qlHost);
    template <typename U>
    array(dim_t dim0, dim_t dim1, dim_t dim2, const U *pointer, ql_source src = qlHost);
    template <typename U>
    array(dim_t dim0, dim_t dim1, dim_t dim2, dim_t dim3, const U *pointer, ql_source src = qlHost);

    ~array();

    array &operator=(const array &other);
    // Releases this array's old handle at once and takes other's; other is
    // left moved-from (above). Moving an array to itself changes nothing.
    array &operator=(array &&other) noexcept;
#define QL_ARRAY_SCALAR_ASSIGN(S, TY, ...) array &operator=(const S &value);
    QL_FOR_SCALAR_TYPES(QL_ARRAY_SCALAR_ASSIGN, )
#undef QL_ARRAY_SCALAR_ASSIGN

#define QL_ARRAY_COMPOUND_SCALAR(S, TY, OP) array &operator OP(const S &value);
#define QL_ARRAY_COMPOUND(OP, ENTRY, BOP, ...) \
    array &operator OP(const array &other);    \
    QL_FOR_SCALAR_TYPES(QL_ARRAY_COMPOUND_SCALAR, OP)
    QL_FOR_COMPOUND_OPERATORS(QL_ARRAY_COMPOUND, )
#undef QL_ARRAY_COMPOUND
#undef QL_ARRAY_COMPOUND_SCALAR

    // The handle itself; the array keeps owning it.
    ql_array get() { return arr; }
    ql_array get() const { return arr; }
    // Releases the current handle and adopts the given one.
    void set(ql_array handle);

    dim4 dims() const;
    dim_t dims(unsigned dim) const;
    dim_t elements() const;
    size_t bytes() const;
    unsigned numdims() const;
    ql_dtype type() const;

    QL_FOR_KIND_TESTS(QL_DECLARE_KIND_TEST)
    // Not complex: the negation of iscomplex.
    bool isreal() const;

    // The elements converted to another element type (lazily).
    const array as(ql_dtype type) const;
    // A copy with a buffer of its own.
    array copy() const;
    void eval() const;
    // All elements, packed in column-major order, into host memory.
    void host(void *ptr) const;

    // A new host buffer (delete[] it) of all elements; U must be the array's
    // own element type.
    template <typename U>
    U *host() const;
    // The array's device memory (OpenCL: its buffer object), locked for the
    // caller until unlock.
    template <typename U>
    U *device() const;
    // The first element; U must be the array's own element type.
    template <typename U>
    U scalar() const;
    // bytes from host (qlHost) or device (qlDevice) memory into the array from
    // its first element on; any other source writes nothing.
    template <typename U>
    void write(const U *ptr, size_t bytes, ql_source src = qlHost);

    void lock() const;
    void unlock() const;
    int nonzeros() const;
    // The conjugate transpose and the transpose.
    array H() const;
    array T() const;

    QL_DECLARE_SELECTORS

    // One indexer: along a vector's own dimension, otherwise over all
    // elements as one column. Two to four: one per dimension, the missing
    // ones spanning their dimension.
    array_proxy operator()(const index &s0);
    const array_proxy operator()(const index &s0) const;
    array_proxy operator()(const index &s0, const index &s1);
    const array_proxy operator()(const index &s0, const index &s1) const;
    array_proxy operator()(const index &s0, const index &s1, const index &s2);
    const array_proxy operator()(const index &s0, const index &s1, const index &s2) const;
    array_proxy operator()(const index &s0, const index &s1, const index &s2, const index &s3);
    const array_proxy operator()(const index &s0, const index &s1, const index &s2,
                                 const index &s3) const;

#undef QL_DECLARE_SELECTORS
#undef QL_DECLARE_KIND_TEST

    // Logical not (b8) and negation (the array's own type).
    array operator!() const;
    array operator-() const;
};

// The binary operators, element by element, with an array or a scalar on
// either side. A scalar becomes a constant of the array's extents whose type
// follows the scalar operand rule: its own type next to an integer array (a
// double gives f32), the array's type next to a floating array, complex when
// the scalar is complex. Inside a gfor section two arrays broadcast.
#define QL_DECLARE_SCALAR_OPERATOR(S, TY, OP)                 \
    QL_API array operator OP(const array &lhs, const S &rhs); \
    QL_API array operator OP(const S &lhs, const array &rhs);
#define QL_DECLARE_OPERATOR(OP, ENTRY)                            \
    QL_API array operator OP(const array &lhs, const array &rhs); \
    QL_FOR_SCALAR_TYPES(QL_DECLARE_SCALAR_OPERATOR, OP)
QL_FOR_BINARY_OPERATORS(QL_DECLARE_OPERATOR)
#undef QL_DECLARE_OPERATOR
#undef QL_DECLARE_SCALAR_OPERATOR

// Evaluates the pending expressions of the arrays, in the order given. The
// one-array form hands its argument back, so that it can stand in an
// expression.
inline array &eval(array &a) {
    a.eval();
    return a;
}
inline void eval(array &a, array &b) {
    a.eval();
    b.eval();
}
inline void eval(array &a, array &b, array &c) {
    a.eval();
    b.eval();
    c.eval();
}

// An array of the given extents and element type whose every element is val.
// 64-bit element types receive integer values without passing through a
// double; a complex value keeps its imaginary part only for complex types.
template <typename T>
array constant(T val, const dim4 &dims, ql_dtype type = f32);
template <typename T>
array constant(T val, dim_t d0, ql_dtype type = f32);
template <typename T>
array constant(T val, dim_t d0, dim_t d1, ql_dtype type = f32);
template <typename T>
array constant(T val, dim_t d0, dim_t d1, dim_t d2, ql_dtype type = f32);
template <typename T>
array constant(T val, dim_t d0, dim_t d1, dim_t d2, dim_t d3, ql_dtype type = f32);

}  // namespace ql
