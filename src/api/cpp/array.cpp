// ql::array: construction and handle ownership, data transfer, assignment,
// compound assignment and queries, and the element-wise operators.
#include <quelor.h>

#include "error.hpp"
#include "types.hpp"

#include <memory>
#include <new>
#include <utility>

namespace ql {

// Wraps the C interface's handles and error codes in a value type that owns one handle and throws
// on failure. Constructors create, retain or take over a handle, the destructor releases it, and a
// moved-from array holds null. Queries and operations pass the handle to an entry point, and a
// resulting handle is owned by a new array. Scalars become constant arrays before an operator
// runs. Macro tables stamp out the overloads and the template instances, so the bodies here serve
// a fixed set of types.
size_t elementSize(ql_dtype type) {
    switch (type) {
        case f32:
            return 4;
        case c32:
            return 8;
        case f64:
            return 8;
        case c64:
            return 16;
        case b8:
            return 1;
        case s32:
            return 4;
        case u32:
            return 4;
        case u8:
            return 1;
        case s64:
            return 8;
        case u64:
            return 8;
        case s16:
            return 2;
        case u16:
            return 2;
    }
    // Reached only for a value outside the cases above; the switch has no default.
    return 4;
}

// Chooses the type of a scalar's constant so that a literal's precision does not widen the result.
// An f64 scalar becomes f32 beside an f32 or s32 array, and stays f64 only beside an f64 one. A
// complex scalar stays complex but takes its precision from the array: c64 beside f32 gives c32,
// and c32 beside f64 gives c64. An integer scalar beside an integer array keeps its own type, so
// s32 beside u8 stays s32.
ql_dtype scalarOperandType(ql_dtype scalar, ql_dtype operand) {
    const bool scalarComplex = scalar == c32 || scalar == c64;
    const bool operandFloating =
        operand == f32 || operand == c32 || operand == f64 || operand == c64;
    if (scalar == operand) return scalar;
    if (scalarComplex) return operand == f64 || operand == c64 ? c64 : c32;
    if (operandFloating) return operand;
    return scalar == f64 ? f32 : scalar;
}

dim4 getDims(const ql_array arr) {
    dim_t d0 = 0, d1 = 0, d2 = 0, d3 = 0;
    QL_THROW_ON_ERR(ql_get_dims(&d0, &d1, &d2, &d3, arr));
    return dim4(d0, d1, d2, d3);
}

unsigned numDims(const ql_array arr) {
    unsigned nd = 0;
    QL_THROW_ON_ERR(ql_get_numdims(&nd, arr));
    return nd;
}

namespace {

// Always passes four extents; the shorter constructors fill the missing ones with 1, so the
// element count is the product of those given.
void initEmptyArray(ql_array *arr, ql_dtype ty, dim_t d0, dim_t d1, dim_t d2, dim_t d3) {
    const dim_t dims[4] = {d0, d1, d2, d3};
    QL_THROW_ON_ERR(ql_create_handle(arr, 4, dims, ty));
}

template <typename T>
void initDataArray(ql_array *arr, const T *ptr, ql_source src, dim_t d0, dim_t d1, dim_t d2,
                   dim_t d3) {
    const dim_t dims[4] = {d0, d1, d2, d3};
    // The element type comes from T through ScalarTag, not from a run-time argument. A source that
    // is neither host nor device throws before any handle is made.
    switch (src) {
        case qlHost:
            QL_THROW_ON_ERR(ql_create_array(arr, ptr, 4, dims, ScalarTag<T>::value));
            break;
        case qlDevice:
            QL_THROW_ON_ERR(ql_device_array(arr, ptr, 4, dims, ScalarTag<T>::value));
            break;
        default:
            QL_THROW_MSG("Can not create array from the requested source pointer",
                         QL_ERR_INVALID_ARGUMENT);
    }
}

// The shared signature of the binary entry points, which lets binaryCall serve all the operators
// in the table.
typedef ql_err (*BinaryEntry)(ql_array *, const ql_array, const ql_array, const bool);

// One element-wise call with the gfor flag as the batch flag; a failure is
// reported under the calling overload's signature and line.
array binaryCall(BinaryEntry entry, const ql_array lhs, const ql_array rhs, const char *func,
                 unsigned line) {
    ql_array out = nullptr;
    const ql_err err = entry(&out, lhs, rhs, gforGet());
    // Throws before out is wrapped, so no array is built around the result of a failed call.
    if (err != QL_SUCCESS) throwCode(err, func, __FILE__, line);
    return array(out);
}

// The constant a scalar operand becomes next to the array operand.
template <typename S>
array scalarOperand(const S &value, const array &other) {
    // The constant takes the other operand's extents, so both sides match in shape. Compound
    // assignment with a scalar does not come here: it makes the constant in the array's own type.
    // With an s32 array a, a + 2.5 uses an f32 constant, but a += 2.5 uses an s32 one.
    return constant(value, other.dims(), scalarOperandType(ScalarTag<S>::value, other.type()));
}

}  // namespace

// A default array holds a real handle, of type f32 with four zero extents, so queries work on it;
// null is left for moved-from arrays and for a null handle passed in.
array::array() : arr(nullptr) { initEmptyArray(&arr, f32, 0, 0, 0, 0); }

// Takes over the handle without retaining it: the destructor will release it, so the caller must
// not release it as well.
array::array(const ql_array handle) : arr(handle) {}

// Shares the data by retaining the handle. If that throws, the destructor does not run, and there
// is no handle to give back.
array::array(const array &in) : arr(nullptr) { QL_THROW_ON_ERR(ql_retain_array(&arr, in.get())); }

// Clearing the source is what keeps its destructor from releasing the handle a second time.
array::array(array &&other) noexcept : arr(other.arr) { other.arr = nullptr; }

array::array(const dim4 &dims, ql_dtype ty) : arr(nullptr) {
    initEmptyArray(&arr, ty, dims[0], dims[1], dims[2], dims[3]);
}

array::array(dim_t dim0, ql_dtype ty) : arr(nullptr) { initEmptyArray(&arr, ty, dim0, 1, 1, 1); }

array::array(dim_t dim0, dim_t dim1, ql_dtype ty) : arr(nullptr) {
    initEmptyArray(&arr, ty, dim0, dim1, 1, 1);
}

array::array(dim_t dim0, dim_t dim1, dim_t dim2, ql_dtype ty) : arr(nullptr) {
    initEmptyArray(&arr, ty, dim0, dim1, dim2, 1);
}

array::array(dim_t dim0, dim_t dim1, dim_t dim2, dim_t dim3, ql_dtype ty) : arr(nullptr) {
    initEmptyArray(&arr, ty, dim0, dim1, dim2, dim3);
}

// Host or device data is read as type U; the instances exist only for the types listed in the
// macro near the end.
template <typename U>
array::array(const dim4 &dims, const U *pointer, ql_source src) : arr(nullptr) {
    initDataArray(&arr, pointer, src, dims[0], dims[1], dims[2], dims[3]);
}

template <typename U>
array::array(dim_t dim0, const U *pointer, ql_source src) : arr(nullptr) {
    initDataArray(&arr, pointer, src, dim0, 1, 1, 1);
}

template <typename U>
array::array(dim_t dim0, dim_t dim1, const U *pointer, ql_source src) : arr(nullptr) {
    initDataArray(&arr, pointer, src, dim0, dim1, 1, 1);
}

template <typename U>
array::array(dim_t dim0, dim_t dim1, dim_t dim2, const U *pointer, ql_source src) : arr(nullptr) {
    initDataArray(&arr, pointer, src, dim0, dim1, dim2, 1);
}

template <typename U>
array::array(dim_t dim0, dim_t dim1, dim_t dim2, dim_t dim3, const U *pointer, ql_source src)
    : arr(nullptr) {
    initDataArray(&arr, pointer, src, dim0, dim1, dim2, dim3);
}

// A failure to release is dropped: a destructor never throws.
array::~array() {
    if (arr) ql_release_array(arr);
}

// The new handle is retained before the old one is given up, so assigning an
// array to itself, or to an array that shares its data, keeps the data alive.
array &array::operator=(const array &other) {
    if (arr == other.arr) return *this;
    // May throw, but arr is still unchanged at this point, so a failed assignment leaves the old
    // value in place.
    array copy(other);
    // After the swap, copy holds the old handle, and its destructor releases it on return.
    std::swap(arr, copy.arr);
    return *this;
}

// The old handle is released at once rather than handed to the source,
// which is left holding none, as every moved-from array is.
array &array::operator=(array &&other) noexcept {
    // Without this test a self-move would set arr to null and then release the only handle.
    if (this == &other) return *this;
    const ql_array old = arr;
    arr = other.arr;
    other.arr = nullptr;
    // The result is dropped, since the function is noexcept.
    if (old) ql_release_array(old);
    return *this;
}

// The array keeps its extents and type and gets a new constant: a 3 by 2 s32 array stays 3 by 2
// and s32 whatever scalar type is assigned, and an empty array stays empty.
#define QL_DEFINE_ARRAY_SCALAR_ASSIGN(S, TY, ...) \
    array &array::operator=(const S &value) { return *this = constant(value, dims(), type()); }
QL_FOR_SCALAR_TYPES(QL_DEFINE_ARRAY_SCALAR_ASSIGN, )
#undef QL_DEFINE_ARRAY_SCALAR_ASSIGN

// The array takes the result's handle; its old handle goes with the
// temporary, so the array keeps its old value when the call fails.
#define QL_DEFINE_ARRAY_COMPOUND_SCALAR(S, TY, OP) \
    array &array::operator OP(const S &value) { return *this OP constant(value, dims(), type()); }
#define QL_DEFINE_ARRAY_COMPOUND(OP, ENTRY, BOP, ...)              \
    array &array::operator OP(const array &other) {                \
        ql_array out = nullptr;                                    \
        QL_THROW_ON_ERR(ENTRY(&out, arr, other.get(), gforGet())); \
        array result(out);                                         \
        std::swap(arr, result.arr);                                \
        return *this;                                              \
    }                                                              \
    QL_FOR_SCALAR_TYPES(QL_DEFINE_ARRAY_COMPOUND_SCALAR, OP)
QL_FOR_COMPOUND_OPERATORS(QL_DEFINE_ARRAY_COMPOUND, )
#undef QL_DEFINE_ARRAY_COMPOUND
#undef QL_DEFINE_ARRAY_COMPOUND_SCALAR

void array::set(ql_array handle) {
    // Unlike the destructor, this reports a failed release. The throw comes before arr changes, so
    // the array keeps its old handle and the new one still belongs to the caller. On success the
    // new handle is taken over without a retain.
    if (arr) QL_THROW_ON_ERR(ql_release_array(arr));
    arr = handle;
}

dim4 array::dims() const { return getDims(arr); }

dim_t array::dims(unsigned dim) const {
    // Checked first because dim4 has only the indices 0 to 3.
    if (dim > 3) QL_THROW_MSG("Dimension index must be below 4", QL_ERR_INVALID_ARGUMENT);
    return dims()[dim];
}

dim_t array::elements() const {
    dim_t n = 0;
    QL_THROW_ON_ERR(ql_get_elements(&n, arr));
    return n;
}

// The size of the elements themselves: a 3 by 2 array of c32 gives 6 * 8 = 48.
size_t array::bytes() const { return static_cast<size_t>(elements()) * elementSize(type()); }

unsigned array::numdims() const { return numDims(arr); }

ql_dtype array::type() const {
    ql_dtype ty = f32;
    QL_THROW_ON_ERR(ql_get_type(&ty, arr));
    return ty;
}

// The tests differ only in name and entry point, so a new one needs just a table entry; isreal is
// the negation of one of them.
#define QL_DEFINE_KIND_TEST(NAME, ENTRY)      \
    bool array::NAME() const {                \
        bool result = false;                  \
        QL_THROW_ON_ERR(ENTRY(&result, arr)); \
        return result;                        \
    }
QL_FOR_KIND_TESTS(QL_DEFINE_KIND_TEST)
#undef QL_DEFINE_KIND_TEST

bool array::isreal() const { return !iscomplex(); }

// The conversion yields a new array and leaves this one's type as it was.
const array array::as(ql_dtype type) const {
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_cast(&out, arr, type));
    return array(out);
}

// Goes through ql_copy_array, whereas the copy constructor only retains the handle.
array array::copy() const {
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_copy_array(&out, arr));
    return array(out);
}

void array::eval() const { QL_THROW_ON_ERR(ql_eval(arr)); }

// No size is passed along, so ptr must have room for bytes() bytes.
void array::host(void *ptr) const { QL_THROW_ON_ERR(ql_get_data_ptr(ptr, arr)); }

void array::lock() const { QL_THROW_ON_ERR(ql_lock_array(arr)); }

void array::unlock() const { QL_THROW_ON_ERR(ql_unlock_array(arr)); }

// The buffer is released when the copy fails, so a failed read leaks nothing.
// A buffer the host cannot give is refused as the function interface refuses
// it (101), not with the allocator's own exception.
template <typename U>
U *array::host() const {
    // The buffer is sized in units of U but filled in the array's own type. Without this test, 10
    // elements of f64 would write 80 bytes into a float buffer of 40.
    if (type() != ScalarTag<U>::value)
        QL_THROW_MSG("Requested type doesn't match with array", QL_ERR_UNSUPPORTED_TYPE);
    // The nothrow form returns null on failure, which the next line tests. For an empty array,
    // new[] of length 0 still returns a non-null pointer, so that case is not mistaken for lack of
    // memory.
    std::unique_ptr<U[]> buffer(new (std::nothrow) U[static_cast<size_t>(elements())]);
    if (!buffer) QL_THROW_MSG("Out of host memory", QL_ERR_OUT_OF_MEMORY);
    QL_THROW_ON_ERR(ql_get_data_ptr(buffer.get(), arr));
    // Ownership passes to the caller, who must free the buffer with delete[].
    return buffer.release();
}

template <typename U>
U *array::device() const {
    void *ptr = nullptr;
    QL_THROW_ON_ERR(ql_get_device_ptr(&ptr, arr));
    // U sets only the pointer type of the result, so the caller picks the U that matches type().
    return static_cast<U *>(ptr);
}

template <typename U>
U array::scalar() const {
    if (type() != ScalarTag<U>::value)
        QL_THROW_MSG("Requested type doesn't match with array", QL_ERR_UNSUPPORTED_TYPE);
    // host would return a buffer of length 0 here, and reading buffer[0] would be out of bounds.
    if (elements() == 0) QL_THROW_MSG("An empty array has no first element", QL_ERR_INVALID_SIZE);
    // Copies the whole array to read one element: for 1000 by 1000 f32 that is 4,000,000 bytes.
    // The unique_ptr frees the buffer that host hands over.
    const std::unique_ptr<U[]> buffer(host<U>());
    return buffer[0];
}

template <typename U>
void array::write(const U *ptr, size_t bytes, ql_source src) {
    if (src != qlHost && src != qlDevice) return;
    QL_THROW_ON_ERR(ql_write_array(arr, ptr, bytes, src));
}

// The template bodies are in this source file, so other sources can link only to the instances
// made here. A new typed member needs its own line in this macro.
#define QL_INSTANTIATE_TYPED_MEMBERS(U, TY, ...)                                    \
    template QL_API array::array(const dim4 &, const U *, ql_source);               \
    template QL_API array::array(dim_t, const U *, ql_source);                      \
    template QL_API array::array(dim_t, dim_t, const U *, ql_source);               \
    template QL_API array::array(dim_t, dim_t, dim_t, const U *, ql_source);        \
    template QL_API array::array(dim_t, dim_t, dim_t, dim_t, const U *, ql_source); \
    template QL_API U *array::host<U>() const;                                      \
    template QL_API U *array::device<U>() const;                                    \
    template QL_API U array::scalar<U>() const;                                     \
    template QL_API void array::write<U>(const U *, size_t, ql_source);
QL_FOR_ELEMENT_TYPES(QL_INSTANTIATE_TYPED_MEMBERS, )
#undef QL_INSTANTIATE_TYPED_MEMBERS

array array::operator!() const {
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_not(&out, arr));
    return array(out);
}

array array::operator-() const {
    // Negation is computed as zero minus the array; the zero has the array's own type and extents,
    // so it brings in no other type.
    const array zero = constant(0, dims(), type());
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_sub(&out, zero.get(), arr, gforGet()));
    return array(out);
}

// Every operator from the one table: two arrays, or a scalar on either side,
// which becomes a constant of the array operand's extents.
#define QL_DEFINE_SCALAR_OPERATOR(S, TY, OP, ENTRY)                                  \
    array operator OP(const array &lhs, const S &rhs) {                              \
        const array c = scalarOperand(rhs, lhs);                                     \
        return binaryCall(ENTRY, lhs.get(), c.get(), __PRETTY_FUNCTION__, __LINE__); \
    }                                                                                \
    array operator OP(const S &lhs, const array &rhs) {                              \
        const array c = scalarOperand(lhs, rhs);                                     \
        return binaryCall(ENTRY, c.get(), rhs.get(), __PRETTY_FUNCTION__, __LINE__); \
    }
// __PRETTY_FUNCTION__ must be named inside the operator's body, not in binaryCall, so that an
// error shows the overload the user called.
#define QL_DEFINE_OPERATOR(OP, ENTRY)                                                  \
    array operator OP(const array &lhs, const array &rhs) {                            \
        return binaryCall(ENTRY, lhs.get(), rhs.get(), __PRETTY_FUNCTION__, __LINE__); \
    }                                                                                  \
    QL_FOR_SCALAR_TYPES(QL_DEFINE_SCALAR_OPERATOR, OP, ENTRY)
// The nested scalar macro expands here as well, so both definitions must stay in force until after
// this line. A scalar on the left stays the left operand, which matters for subtraction: 10 - a
// passes the constant first.
QL_FOR_BINARY_OPERATORS(QL_DEFINE_OPERATOR)
#undef QL_DEFINE_OPERATOR
#undef QL_DEFINE_SCALAR_OPERATOR

}  // namespace ql
