#include "ArrayInfo.hpp"
#include "ArrayBase.hpp"

#include "err_common.hpp"
#include "stride.hpp"

#include <ql/exception.h>

#include <climits>
#include <cmath>

namespace common {

namespace {

int tagFor(int index) { return index | (1 << ((backendId() >> 1) + 8)); }

}  // namespace

ArrayInfo::ArrayInfo(int id, ql::dim4 size, dim_t offset_, ql::dim4 stride, ql_dtype ql_type)
    : devId(id), type(ql_type), dim_size(size), offset(offset_), dim_strides(stride) {
    setDeviceTag(id);
}

void ArrayInfo::setDeviceTag(int index) { devId = tagFor(index); }

void ArrayInfo::setDeviceTag(int index) const { devId = tagFor(index); }

void ArrayInfo::setDims(const ql::dim4 &new_dims) {
    dim_size = new_dims;
    dim_strides = defaultStrides(new_dims);
}

bool ArrayInfo::isRow() const {
    return dim_size[0] == 1 && dim_size[1] > 1 && dim_size[2] == 1 && dim_size[3] == 1;
}

bool ArrayInfo::isColumn() const {
    return dim_size[0] > 1 && dim_size[1] == 1 && dim_size[2] == 1 && dim_size[3] == 1;
}

bool ArrayInfo::isVector() const {
    int ones = 0;
    for (int i = 0; i < 4; i++) ones += dim_size[i] == 1;
    return ones == 3;
}

bool ArrayInfo::isLinear() const {
    const dim_t k = ndims();
    if (k == 0) return true;
    if (k == 1) return dim_strides[0] == 1;
    dim_t expected = 1;
    for (dim_t i = 0; i < k; i++) {
        if (dim_strides[i] != expected) return false;
        expected *= dim_size[i];
    }
    return true;
}

ql::dim4 defaultStrides(const ql::dim4 &dims) {
    // The strides are the running products of the extents; an empty extent
    // further on does not keep an earlier product from overflowing. Entry
    // points refuse such shapes with the argument's position; this is the
    // last line for shapes formed inside the library.
    ql::dim4 strides(1, 1, 1, 1);
    for (unsigned i = 1; i < 4; i++)
        if (__builtin_mul_overflow(strides[i - 1], dims[i - 1], &strides[i]))
            QL_ERROR("Array dimensions are too large: their strides overflow", QL_ERR_INVALID_SIZE);
    return strides;
}

std::string shapeText(const ql::dim4 &dims) {
    unsigned shown = 2;
    for (unsigned i = 2; i < 4; i++)
        if (dims[i] != 1) shown = i + 1;
    std::string text = std::to_string(dims[0]);
    for (unsigned i = 1; i < shown; i++) text += "x" + std::to_string(dims[i]);
    return text;
}

ql::dim4 getOutDims(const ql::dim4 &ldims, const ql::dim4 &rdims, bool batch) {
    const auto shapes = [&] { return shapeText(ldims) + " and " + shapeText(rdims); };
    if (!batch) {
        QL_DIM_ASSERT_SAY(1, ldims == rdims,
                          "The operands' shapes differ: " + shapes() +
                              "; an element-wise operation does not broadcast by itself: "
                              "use gfor or tile to repeat the smaller operand");
        return ldims;
    }
    ql::dim4 out;
    for (unsigned i = 0; i < 4; i++) {
        QL_DIM_ASSERT_SAY(1, ldims[i] == rdims[i] || ldims[i] == 1 || rdims[i] == 1,
                          "The operands' shapes " + shapes() + " differ in dimension " +
                              std::to_string(i) + " (extents " + std::to_string(ldims[i]) +
                              " and " + std::to_string(rdims[i]) + "), where neither extent is 1");
        // An empty extent broadcast against extent 1 stays empty: the result
        // has no elements, so nothing reads the empty operand's buffer.
        if (ldims[i] == 0 || rdims[i] == 0)
            out[i] = 0;
        else
            out[i] = ldims[i] > rdims[i] ? ldims[i] : rdims[i];
    }
    return out;
}

ql::dim4 toDims(const std::vector<ql_seq> &seqs, const ql::dim4 &parentDims) {
    ql::dim4 out(1, 1, 1, 1);
    for (unsigned i = 0; i < seqs.size() && i < 4; i++) {
        out[i] = ql::calcDim(seqs[i], parentDims[i]);
        // A count too large for dim_t comes back negative: it exceeds the parent too.
        if (out[i] > parentDims[i] || out[i] < 0)
            QL_ERROR("Size mismatch between input and output", QL_ERR_INVALID_SIZE);
    }
    return out;
}

ql::dim4 toOffset(const std::vector<ql_seq> &seqs, const ql::dim4 &parentDims) {
    ql::dim4 out(0, 0, 0, 0);
    for (unsigned i = 0; i < seqs.size() && i < 4; i++) {
        const ql_seq &s = seqs[i];
        const double extent = static_cast<double>(parentDims[i]);
        double start = 0;
        if (s.step != 0 && s.begin >= 0)
            start = s.begin;
        else if (s.begin <= -1)
            start = extent + s.begin;
        // Checked before the conversion to dim_t; an offset before the start
        // is as far out of range as one past the end.
        if (!(std::trunc(start) < extent) || std::trunc(start) < 0)
            QL_ERROR("Index out of range", QL_ERR_INVALID_SIZE);
        out[i] = static_cast<dim_t>(start);
    }
    return out;
}

ql::dim4 toStride(const std::vector<ql_seq> &seqs, const ql::dim4 &bufferDims) {
    ql::dim4 out = defaultStrides(bufferDims);
    for (unsigned i = 0; i < seqs.size() && i < 4; i++)
        if (seqs[i].step != 0) out[i] = steppedStride(out[i], seqs[i].step);
    return out;
}

dim_t stridedExtent(const ql::dim4 &dims, const ql::dim4 &strides, dim_t offset) {
    if (dims.elements() == 0) return 0;
    dim_t last = offset;
    for (unsigned i = 0; i < 4; i++) last += (dims[i] - 1) * strides[i];
    return last + 1;
}

ViewLayout viewLayout(const ArrayInfo &parent, const std::vector<ql_seq> &index) {
    const ql::dim4 &pDims = parent.dims();
    const ql::dim4 &pStrides = parent.strides();
    // The extents first: their check names the sequence that is out of range.
    ViewLayout view{toDims(index, pDims), parent.getOffset(), pStrides, false};
    const ql::dim4 starts = toOffset(index, pDims);
    // The dimensions after the last sequence take position 0, which an
    // extent of 0 does not have.
    for (size_t i = index.size(); i < 4; i++)
        if (pDims[i] == 0) QL_ERROR("Index out of range", QL_ERR_INVALID_SIZE);
    for (unsigned i = 0; i < 4; i++) {
        const double step = i < index.size() ? index[i].step : 0.0;
        if (step != 0) view.strides[i] = steppedStride(pStrides[i], step);
        view.offset += starts[i] * pStrides[i];
    }
    const ql::dim4 &s = view.strides;
    view.wantsCompactCopy = s[0] != 1 || s[1] < 0 || s[2] < 0 || s[3] < 0;
    return view;
}

ElementSpan elementSpan(const ArrayInfo &info) {
    ElementSpan span{info.getOffset(), info.getOffset()};
    for (int k = 0; k < 4; k++) {
        const dim_t reach = (info.dims()[k] - 1) * info.strides()[k];
        (reach < 0 ? span.lo : span.hi) += reach;
    }
    return span;
}

bool exceedsFusionLimits(unsigned length, unsigned buffers, std::uint64_t bytes, int maxLength,
                         unsigned maxBuffers, std::uint64_t maxBytes) {
    return length > static_cast<unsigned>(maxLength) || buffers >= maxBuffers || bytes >= maxBytes;
}

unsigned leafBytes(dim_t elements, size_t elementSize) {
    const std::uint64_t bytes = static_cast<std::uint64_t>(elements) * elementSize;
    return bytes > UINT_MAX ? UINT_MAX : static_cast<unsigned>(bytes);
}

}  // namespace common
