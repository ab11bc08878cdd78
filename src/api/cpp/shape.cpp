// Shape and data-movement free functions, the reshaping constructors and the
// transposes of ql::array: one function-interface call each.
#include <quelor.h>

#include "error.hpp"

namespace ql {

// Passes all four extents, including trailing ones. arr is set to null first because the call
// writes the new handle directly into the member; a constructor that throws does not run the
// destructor.
array::array(const array &input, const dim4 &dims) : arr(nullptr) {
    QL_THROW_ON_ERR(ql_moddims(&arr, input.get(), 4, dims.get()));
}

// The extents are gathered into a local array because the call takes a pointer; the array lives
// until the call returns.
array::array(const array &input, dim_t dim0, dim_t dim1, dim_t dim2, dim_t dim3) : arr(nullptr) {
    const dim_t dims[4] = {dim0, dim1, dim2, dim3};
    QL_THROW_ON_ERR(ql_moddims(&arr, input.get(), 4, dims));
}

// H conjugates as well as transposes and T only transposes: an element 1+2i comes out as 1-2i from
// H and unchanged from T.
array array::H() const { return transpose(*this, true); }
array array::T() const { return transpose(*this, false); }

array flat(const array &in) {
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_flat(&out, in.get()));
    return array(out);
}

array flip(const array &in, const unsigned dim) {
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_flip(&out, in.get(), dim));
    return array(out);
}

array join(const int dim, const array &first, const array &second) {
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_join(&out, dim, first.get(), second.get()));
    return array(out);
}

// The handles are listed in argument order, which is the order of joining. They are borrowed from
// the three arrays, which stay alive for the whole call.
array join(const int dim, const array &first, const array &second, const array &third) {
    const ql_array all[3] = {first.get(), second.get(), third.get()};
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_join_many(&out, dim, 3, all));
    return array(out);
}

array join(const int dim, const array &first, const array &second, const array &third,
           const array &fourth) {
    // The count passed below must match the length of this list.
    const ql_array all[4] = {first.get(), second.get(), third.get(), fourth.get()};
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_join_many(&out, dim, 4, all));
    return array(out);
}

// dims must point to at least ndims extents; the pointer carries no length that could be checked
// here.
array moddims(const array &in, const unsigned ndims, const dim_t *const dims) {
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_moddims(&out, in.get(), ndims, dims));
    return array(out);
}

// Only the first dims.ndims() extents are handed over, unlike the reshaping constructor, which
// passes four.
array moddims(const array &in, const dim4 &dims) {
    return moddims(in, static_cast<unsigned>(dims.ndims()), dims.get());
}

// Always passes four extents, so unused ones should be 1 rather than 0, since the element count is
// their product.
array moddims(const array &in, const dim_t d0, const dim_t d1, const dim_t d2, const dim_t d3) {
    const dim_t dims[4] = {d0, d1, d2, d3};
    return moddims(in, 4, dims);
}

array reorder(const array &in, const unsigned x, const unsigned y, const unsigned z,
              const unsigned w) {
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_reorder(&out, in.get(), x, y, z, w));
    return array(out);
}

array shift(const array &in, const int x, const int y, const int z, const int w) {
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_shift(&out, in.get(), x, y, z, w));
    return array(out);
}

array tile(const array &in, const unsigned x, const unsigned y, const unsigned z,
           const unsigned w) {
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_tile(&out, in.get(), x, y, z, w));
    return array(out);
}

// The casts narrow dim_t to the unsigned repeat counts of the other overload, so each factor must
// be non-negative and fit in unsigned.
array tile(const array &in, const dim4 &dims) {
    return tile(in, static_cast<unsigned>(dims[0]), static_cast<unsigned>(dims[1]),
                static_cast<unsigned>(dims[2]), static_cast<unsigned>(dims[3]));
}

array select(const array &cond, const array &a, const array &b) {
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_select(&out, cond.get(), a.get(), b.get()));
    return array(out);
}

// The scalar stands for the second choice, hence the _r entry point; the array a supplies the
// elements where cond is true.
array select(const array &cond, const array &a, const double &b) {
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_select_scalar_r(&out, cond.get(), a.get(), b));
    return array(out);
}

// The mirror case: the scalar is used where cond is true and b supplies the rest. Swapping the _l
// and _r calls would not match their argument order.
array select(const array &cond, const double &a, const array &b) {
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_select_scalar_l(&out, cond.get(), a, b.get()));
    return array(out);
}

// Works through the handle a already has: no new array is returned, and a is both input and
// output.
void replace(array &a, const array &cond, const array &b) {
    QL_THROW_ON_ERR(ql_replace(a.get(), cond.get(), b.get()));
}

void replace(array &a, const array &cond, const double &b) {
    QL_THROW_ON_ERR(ql_replace_scalar(a.get(), cond.get(), b));
}

array transpose(const array &in, const bool conjugate) {
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_transpose(&out, in.get(), conjugate));
    return array(out);
}

// Also works on the existing handle, so unlike transpose() there is no out handle to wrap.
void transposeInPlace(array &in, const bool conjugate) {
    QL_THROW_ON_ERR(ql_transpose_inplace(in.get(), conjugate));
}

}  // namespace ql
