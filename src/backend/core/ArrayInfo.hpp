// The backend-independent array descriptor that begins every backend array,
// and the shape rules that entry points share.
#pragma once

#include <tables/type_table.hpp>

#include <ql/defines.h>
#include <ql/dim4.hpp>

#include <string>
#include <vector>

namespace common {
// The id of the backend this library is built for (2 CUDA, 4 OpenCL);
// each backend defines it.
int backendId();

class ArrayInfo {
    // Device index in bits 0-7, the backend bit above them; the const form of
    // setDeviceTag may retag an array that is otherwise read-only.
    mutable int devId;
    ql_dtype type;
    ql::dim4 dim_size;
    dim_t offset;
    ql::dim4 dim_strides;

  public:
    ArrayInfo(int id, ql::dim4 size, dim_t offset_, ql::dim4 stride, ql_dtype ql_type);
    ArrayInfo(const ArrayInfo &other) = default;
    ArrayInfo &operator=(const ArrayInfo &other) = default;

    ql_dtype getType() const { return type; }
    const ql::dim4 &dims() const { return dim_size; }
    dim_t getOffset() const { return offset; }
    const ql::dim4 &strides() const { return dim_strides; }
    dim_t elements() const { return dim_size.elements(); }
    dim_t ndims() const { return dim_size.ndims(); }

    int deviceIndex() const { return devId & 0xff; }
    int getDevId() const { return devId; }
    int getBackendId() const { return devId >> 8; }
    void setDeviceTag(int index);
    void setDeviceTag(int index) const;

    void setId(int id) { setDeviceTag(id); }
    void setDims(const ql::dim4 &new_dims);
    void setStrides(const ql::dim4 &new_strides) { dim_strides = new_strides; }
    void setOffset(dim_t new_offset) { offset = new_offset; }
    void modDims(const ql::dim4 &new_dims) { setDims(new_dims); }

    bool isEmpty() const { return elements() == 0; }
    bool isScalar() const { return elements() == 1; }
    bool isRow() const;
    bool isColumn() const;
    bool isVector() const;
    bool isComplex() const { return common::isComplexType(type); }
    bool isReal() const { return !isComplex(); }
    bool isDouble() const { return common::isDoubleType(type); }
    bool isSingle() const { return common::isSingleType(type); }
    bool isRealFloating() const { return common::isRealFloatingType(type); }
    bool isInteger() const { return common::isIntegerType(type); }
    bool isBool() const { return common::isBoolType(type); }
    bool isFloating() const { return !isInteger() && !isBool(); }
    bool isLinear() const;
};

// Dense column-major strides of dims: {1, d0, d0*d1, d0*d1*d2}.
ql::dim4 defaultStrides(const ql::dim4 &dims);

// A shape as refusals write it: the extents up to the last that is not 1,
// at least two, joined by "x" ("3x4", "4x1", "2x3x5").
std::string shapeText(const ql::dim4 &dims);

// Output shape of an element-wise operation on two operands.
ql::dim4 getOutDims(const ql::dim4 &ldims, const ql::dim4 &rdims, bool batch);

// Extents, start offsets and strides of a sub-array selected by sequences.
ql::dim4 toDims(const std::vector<ql_seq> &seqs, const ql::dim4 &parentDims);
ql::dim4 toOffset(const std::vector<ql_seq> &seqs, const ql::dim4 &parentDims);
ql::dim4 toStride(const std::vector<ql_seq> &seqs, const ql::dim4 &bufferDims);
inline ql::dim4 subStrides(const std::vector<ql_seq> &seqs, const ql::dim4 &bufferDims) {
    return toStride(seqs, bufferDims);
}

}  // namespace common
