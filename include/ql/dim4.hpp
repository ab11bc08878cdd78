// ql::dim4, the four extents of an array, and the sequence helpers.
#pragma once

#include <ql/defines.h>

#include <cstdint>

namespace ql {

// Keeps four signed 64-bit extents inside the object itself. The non-const operator[] and get()
// give direct access to them, so an extent can change after construction without passing through
// the arithmetic operators.
class QL_API dim4 {
    dim_t dims[4];

  public:
    dim4();
    dim4(dim_t first, dim_t second, dim_t third, dim_t fourth);
    dim4(const dim4 &other);
    dim4(const unsigned ndims, const dim_t *const dims);
    dim4 &operator=(const dim4 &other);

    dim_t elements();
    dim_t elements() const;
    dim_t ndims();
    dim_t ndims() const;

    bool operator==(const dim4 &other) const;
    bool operator!=(const dim4 &other) const;

    dim4 &operator*=(const dim4 &other);
    dim4 &operator+=(const dim4 &other);
    dim4 &operator-=(const dim4 &other);

    dim_t &operator[](const unsigned dim);
    const dim_t &operator[](const unsigned dim) const;

    // Points into this object, not at a copy: writes change the extents, and the pointer dangles
    // once the dim4 is destroyed, as with a temporary.
    dim_t *get() { return dims; }
    const dim_t *get() const { return dims; }
};

QL_API dim4 operator+(const dim4 &first, const dim4 &second);
QL_API dim4 operator-(const dim4 &first, const dim4 &second);
QL_API dim4 operator*(const dim4 &first, const dim4 &second);

QL_API bool isSpan(const ql_seq &seq);
QL_API std::uint64_t seqElements(const ql_seq &seq);
// Unlike seqElements, this also receives the parent's extent, since the span {1, 1, 0} carries no
// length of its own.
QL_API dim_t calcDim(const ql_seq &seq, const dim_t &parentDim);

}  // namespace ql
