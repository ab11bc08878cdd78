// The indexing proxy of ql::array: the indexing operators and selectors that
// make it, its conversion to an array, assignment through it (with the gfor
// batch rules), compound assignment and the queries of the selected region.
#include <quelor.h>

#include "error.hpp"
#include "types.hpp"

#include <memory>
#include <new>
#include <stdexcept>

namespace ql {

dim4 getDims(const ql_array arr);
unsigned numDims(const ql_array arr);

// What a proxy selects: the parent array (not owned, except the region array
// a proxy's own selector made, which the proxy keeps alive), four indexer
// records copied byte for byte (their index arrays borrowed) and whether the
// parent is indexed as one column.
struct array::array_proxy::ProxyState {
    array *parent;
    ql_index_t indices[4];
    bool is_linear;
    std::shared_ptr<array> owned;
};

namespace {

// The position of the first batch indexer, -1 when there is none.
int batchDim(const ql_index_t *indices) {
    for (int i = 0; i < 4; ++i)
        if (indices[i].is_batch) return i;
    return -1;
}

// The extents the four indexers select from a parent of extents parentDims;
// with reorder, the batch dimension is exchanged with the last.
dim4 seqToDims(const ql_index_t *indices, dim4 parentDims, bool reorder) {
    try {
        dim4 out(1, 1, 1, 1);
        for (int i = 0; i < 4; ++i) {
            if (indices[i].is_sequence) {
                out[i] = calcDim(indices[i].target.sequence, parentDims[i]);
            } else {
                dim_t n = 0;
                QL_THROW_ON_ERR(ql_get_elements(&n, indices[i].target.array));
                out[i] = n;
            }
        }
        const int d = reorder ? batchDim(indices) : -1;
        if (d >= 0) std::swap(out[d], out[3]);
        return out;
    } catch (const std::logic_error &e) {
        QL_THROW_MSG(e.what(), QL_ERR_INVALID_SIZE);
    }
}

// A new handle of in with dimension dim exchanged with dimension 3.
ql_array gforReorder(const ql_array in, unsigned dim) {
    if (dim >= 4) QL_THROW_MSG("GFor: Dimension is invalid", QL_ERR_INVALID_SIZE);
    unsigned order[4] = {0, 1, 2, 3};
    std::swap(order[dim], order[3]);
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_reorder(&out, in, order[0], order[1], order[2], order[3]));
    return out;
}

array::array_proxy makeArrayProxy(const array &parent, const index &s0, const index &s1,
                                  const index &s2, const index &s3, bool linear) {
    parent.eval();
    const ql_index_t records[4] = {s0.get(), s1.get(), s2.get(), s3.get()};
    return array::array_proxy(const_cast<array &>(parent), records, linear);
}

// The region a proxy selects; moveBatch moves a batch dimension last.
array materialise(const array &parent, const ql_index_t *indices, bool linear, bool moveBatch,
                  const char *func, unsigned line) {
    auto check = [&](ql_err err) {
        if (err != QL_SUCCESS) throwCode(err, func, __FILE__, line);
    };
    array flat(static_cast<ql_array>(nullptr));
    ql_array source = parent.get();
    if (linear) {
        ql_array f = nullptr;
        check(ql_flat(&f, source));
        flat.set(f);
        source = f;
    }
    ql_array out = nullptr;
    check(ql_index_gen(&out, source, 4, indices));
    array region(out);
    const int d = batchDim(indices);
    if (moveBatch && d >= 0) return array(gforReorder(region.get(), static_cast<unsigned>(d)));
    return region;
}

// The extents of the region a scalar assigned through the proxy fills.
dim4 regionDims(const array &parent, const ql_index_t *indices, bool linear) {
    dim4 extents = getDims(parent.get());
    if (linear) extents = dim4(extents.elements(), 1, 1, 1);
    return seqToDims(indices, extents, true);
}

}  // namespace

// A record the host cannot give is refused with 101, as every host
// allocation of the class interface is.
array::array_proxy::array_proxy(array &parent, const ql_index_t *indices, bool linear)
    : impl(new (std::nothrow) ProxyState{&parent, {}, linear, nullptr}) {
    if (!impl) QL_THROW_MSG("Out of host memory", QL_ERR_OUT_OF_MEMORY);
    for (int i = 0; i < 4; ++i) impl->indices[i] = indices[i];
}

array::array_proxy::array_proxy(const array_proxy &other)
    : impl(new (std::nothrow) ProxyState(*other.impl)) {
    if (!impl) QL_THROW_MSG("Out of host memory", QL_ERR_OUT_OF_MEMORY);
}

array::array_proxy::~array_proxy() { delete impl; }

array::array_proxy::operator array() {
    return materialise(*impl->parent, impl->indices, impl->is_linear, true, __PRETTY_FUNCTION__,
                       __LINE__);
}

array::array_proxy::operator array() const {
    return materialise(*impl->parent, impl->indices, impl->is_linear, false, __PRETTY_FUNCTION__,
                       __LINE__);
}

// Writes other into the region and gives the parent the new handle. Inside a
// gfor batch the value is tiled along the batch dimension, or has its batch
// dimension moved back from the last position.
array::array_proxy &array::array_proxy::operator=(const array &other) {
    array &parent = *impl->parent;
    const ql_index_t *indices = impl->indices;
    unsigned nd = numDims(parent.get());
    const dim4 parentDims = getDims(parent.get());
    const dim4 otherDims = other.dims();
    const int d = batchDim(indices);

    ql_array source = other.get();
    array adjusted(static_cast<ql_array>(nullptr));
    if (d >= 0) {
        const dim4 region = seqToDims(indices, parentDims, false);
        bool tiled = true;
        for (int i = 0; i < 4; ++i) {
            // An empty extent cannot be tiled: the write then reports the mismatch.
            if (otherDims[i] == 0)
                tiled = false;
            else if (indices[i].is_batch)
                tiled = tiled && otherDims[i] == 1;
            else
                tiled = tiled && otherDims[i] == region[i];
        }
        ql_array moved = nullptr;
        if (tiled) {
            QL_THROW_ON_ERR(ql_tile(&moved, source, static_cast<unsigned>(region[0] / otherDims[0]),
                                    static_cast<unsigned>(region[1] / otherDims[1]),
                                    static_cast<unsigned>(region[2] / otherDims[2]),
                                    static_cast<unsigned>(region[3] / otherDims[3])));
        } else if (region != otherDims) {
            moved = gforReorder(source, static_cast<unsigned>(d));
        }
        if (moved) {
            adjusted.set(moved);
            source = moved;
        }
    }

    array flat(static_cast<ql_array>(nullptr));
    ql_array target = parent.get();
    if (impl->is_linear) {
        ql_array f = nullptr;
        QL_THROW_ON_ERR(ql_flat(&f, target));
        flat.set(f);
        target = f;
        nd = 1;
    }
    ql_array written = nullptr;
    QL_THROW_ON_ERR(ql_assign_gen(&written, target, nd, indices, source));
    array result(written);
    if (impl->is_linear) {
        ql_array shaped = nullptr;
        QL_THROW_ON_ERR(ql_moddims(&shaped, written, static_cast<unsigned>(parentDims.ndims()),
                                   parentDims.get()));
        result.set(shaped);
    }
    parent = std::move(result);
    return *this;
}

array::array_proxy &array::array_proxy::operator=(const array_proxy &other) {
    const array value = static_cast<const array_proxy &>(other);
    return *this = value;
}

#define QL_DEFINE_PROXY_SCALAR_ASSIGN(S, TY, ...)                                          \
    array::array_proxy &array::array_proxy::operator=(const S &value) {                    \
        const array &parent = *impl->parent;                                               \
        return *this = constant(value, regionDims(parent, impl->indices, impl->is_linear), \
                                parent.type());                                            \
    }
QL_FOR_SCALAR_TYPES(QL_DEFINE_PROXY_SCALAR_ASSIGN, )
#undef QL_DEFINE_PROXY_SCALAR_ASSIGN

// The region (batch dimension last) combined with the operand, written back.
#define QL_DEFINE_PROXY_COMPOUND_SCALAR(S, TY, OP)                                          \
    array::array_proxy &array::array_proxy::operator OP(const S &value) {                   \
        const array &parent = *impl->parent;                                                \
        return *this OP constant(value, regionDims(parent, impl->indices, impl->is_linear), \
                                 parent.type());                                            \
    }
#define QL_DEFINE_PROXY_COMPOUND(OP, ENTRY, BOP, ...)                               \
    array::array_proxy &array::array_proxy::operator OP(const array &other) {       \
        const array left = static_cast<array>(*this);                               \
        return *this = left BOP other;                                              \
    }                                                                               \
    array::array_proxy &array::array_proxy::operator OP(const array_proxy &other) { \
        const array right = static_cast<const array_proxy &>(other);                \
        return *this OP right;                                                      \
    }                                                                               \
    QL_FOR_SCALAR_TYPES(QL_DEFINE_PROXY_COMPOUND_SCALAR, OP)
QL_FOR_COMPOUND_OPERATORS(QL_DEFINE_PROXY_COMPOUND, )
#undef QL_DEFINE_PROXY_COMPOUND
#undef QL_DEFINE_PROXY_COMPOUND_SCALAR

// The queries answer for the region, materialised for each call.
#define QL_PROXY_REGION static_cast<array>(static_cast<const array_proxy &>(*this))
array array::array_proxy::H() const { return QL_PROXY_REGION.H(); }
array array::array_proxy::T() const { return QL_PROXY_REGION.T(); }
array array::array_proxy::as(ql_dtype type) const { return QL_PROXY_REGION.as(type); }
size_t array::array_proxy::bytes() const { return QL_PROXY_REGION.bytes(); }
array array::array_proxy::copy() const { return QL_PROXY_REGION.copy(); }
dim4 array::array_proxy::dims() const { return QL_PROXY_REGION.dims(); }
dim_t array::array_proxy::dims(unsigned dim) const { return QL_PROXY_REGION.dims(dim); }
dim_t array::array_proxy::elements() const { return QL_PROXY_REGION.elements(); }
void array::array_proxy::eval() const { QL_PROXY_REGION.eval(); }
void array::array_proxy::host(void *ptr) const { QL_PROXY_REGION.host(ptr); }
unsigned array::array_proxy::numdims() const { return QL_PROXY_REGION.numdims(); }
ql_dtype array::array_proxy::type() const { return QL_PROXY_REGION.type(); }
#define QL_DEFINE_PROXY_KIND_TEST(NAME, ENTRY) \
    bool array::array_proxy::NAME() const { return QL_PROXY_REGION.NAME(); }
QL_FOR_KIND_TESTS(QL_DEFINE_PROXY_KIND_TEST)
#undef QL_DEFINE_PROXY_KIND_TEST
bool array::array_proxy::isreal() const { return !iscomplex(); }

template <typename U>
U *array::array_proxy::host() const {
    return QL_PROXY_REGION.host<U>();
}
template <typename U>
U *array::array_proxy::device() const {
    return QL_PROXY_REGION.device<U>();
}
template <typename U>
U array::array_proxy::scalar() const {
    return QL_PROXY_REGION.scalar<U>();
}
array array::array_proxy::operator!() const { return !QL_PROXY_REGION; }
array array::array_proxy::operator-() const { return -QL_PROXY_REGION; }
#undef QL_PROXY_REGION

#define QL_INSTANTIATE_PROXY_MEMBERS(U, TY, ...)              \
    template QL_API U *array::array_proxy::host<U>() const;   \
    template QL_API U *array::array_proxy::device<U>() const; \
    template QL_API U array::array_proxy::scalar<U>() const;
QL_FOR_ELEMENT_TYPES(QL_INSTANTIATE_PROXY_MEMBERS, )
#undef QL_INSTANTIATE_PROXY_MEMBERS

ql_array array::array_proxy::get() {
    const array region = static_cast<array>(*this);
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_retain_array(&out, region.get()));
    return out;
}

ql_array array::array_proxy::get() const {
    const array region = static_cast<array>(*this);
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_retain_array(&out, region.get()));
    return out;
}

// The region's own buffer is the parent's (or a copy of it); the parent's
// lock is the one a caller can have set.
void array::array_proxy::unlock() const { impl->parent->unlock(); }

namespace {

// The region's new handle, held by an array the proxies can share; a host
// that cannot hold it releases the handle and refuses with 101.
std::shared_ptr<array> heldRegion(ql_array handle) {
    try {
        return std::make_shared<array>(handle);
    } catch (const std::bad_alloc &) {
        ql_release_array(handle);
        QL_THROW_MSG("Out of host memory", QL_ERR_OUT_OF_MEMORY);
    }
}

}  // namespace

// A proxy's selector indexes the region, held as an array of its own that
// the returned proxy keeps alive.
#define QL_DEFINE_PROXY_SELECTOR(NAME, PARAMS, ARGS)                   \
    array::array_proxy array::array_proxy::NAME PARAMS {               \
        const auto region = heldRegion(get());                         \
        array_proxy p = region->NAME ARGS;                             \
        p.impl->owned = region;                                        \
        return p;                                                      \
    }                                                                  \
    const array::array_proxy array::array_proxy::NAME PARAMS const {   \
        const auto region = heldRegion(get());                         \
        array_proxy p = static_cast<const array &>(*region).NAME ARGS; \
        p.impl->owned = region;                                        \
        return p;                                                      \
    }
QL_DEFINE_PROXY_SELECTOR(row, (int pos), (pos))
QL_DEFINE_PROXY_SELECTOR(col, (int pos), (pos))
QL_DEFINE_PROXY_SELECTOR(slice, (int pos), (pos))
QL_DEFINE_PROXY_SELECTOR(rows, (int first, int last), (first, last))
QL_DEFINE_PROXY_SELECTOR(cols, (int first, int last), (first, last))
QL_DEFINE_PROXY_SELECTOR(slices, (int first, int last), (first, last))
#undef QL_DEFINE_PROXY_SELECTOR

const array::array_proxy array::operator()(const index &s0) const {
    const index z(0);
    if (!isvector()) return makeArrayProxy(*this, s0, z, z, z, true);
    switch (numDims(arr)) {
        case 1:
            return makeArrayProxy(*this, s0, z, z, z, false);
        case 2:
            return makeArrayProxy(*this, z, s0, z, z, false);
        case 3:
            return makeArrayProxy(*this, z, z, s0, z, false);
        case 4:
            return makeArrayProxy(*this, z, z, z, s0, false);
    }
    QL_THROW_MSG("ndims for Array is invalid", QL_ERR_INVALID_SIZE);
}

const array::array_proxy array::operator()(const index &s0, const index &s1, const index &s2,
                                           const index &s3) const {
    return makeArrayProxy(*this, s0, s1, s2, s3, false);
}

const array::array_proxy array::operator()(const index &s0, const index &s1) const {
    return (*this)(s0, s1, span, span);
}

const array::array_proxy array::operator()(const index &s0, const index &s1,
                                           const index &s2) const {
    return (*this)(s0, s1, s2, span);
}

// The writable forms make the same proxy.
array::array_proxy array::operator()(const index &s0) {
    return static_cast<const array &>(*this)(s0);
}
array::array_proxy array::operator()(const index &s0, const index &s1) {
    return static_cast<const array &>(*this)(s0, s1);
}
array::array_proxy array::operator()(const index &s0, const index &s1, const index &s2) {
    return static_cast<const array &>(*this)(s0, s1, s2);
}
array::array_proxy array::operator()(const index &s0, const index &s1, const index &s2,
                                     const index &s3) {
    return static_cast<const array &>(*this)(s0, s1, s2, s3);
}

const array::array_proxy array::row(int pos) const { return (*this)(pos, span, span, span); }
const array::array_proxy array::col(int pos) const { return (*this)(span, pos, span, span); }
const array::array_proxy array::slice(int pos) const { return (*this)(span, span, pos, span); }
const array::array_proxy array::rows(int first, int last) const {
    return (*this)(seq(first, last, 1), span, span, span);
}
const array::array_proxy array::cols(int first, int last) const {
    return (*this)(span, seq(first, last, 1), span, span);
}
const array::array_proxy array::slices(int first, int last) const {
    return (*this)(span, span, seq(first, last, 1), span);
}
array::array_proxy array::row(int pos) { return static_cast<const array &>(*this).row(pos); }
array::array_proxy array::col(int pos) { return static_cast<const array &>(*this).col(pos); }
array::array_proxy array::slice(int pos) { return static_cast<const array &>(*this).slice(pos); }
array::array_proxy array::rows(int first, int last) {
    return static_cast<const array &>(*this).rows(first, last);
}
array::array_proxy array::cols(int first, int last) {
    return static_cast<const array &>(*this).cols(first, last);
}
array::array_proxy array::slices(int first, int last) {
    return static_cast<const array &>(*this).slices(first, last);
}

}  // namespace ql
