// The shape and layout rules of the FFT family, apart from any device: the
// dims the entry points ask for, the layouts and key texts of the two plan
// libraries, the lengths the OpenCL library accepts, and the plan record
// each backend's device cache holds. Pure functions, tested on the host.
#pragma once

#include <ql/defines.h>
#include <ql/dim4.hpp>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace fftplan {

// The result dims of a request for npad lengths: the i-th requested length
// for i < npad, the input's length otherwise.
inline ql::dim4 paddedDims(const ql::dim4 &in, dim_t npad, const dim_t *pad) {
    ql::dim4 out = in;
    for (dim_t i = 0; i < 4 && i < npad; i++) out[i] = pad[i];
    return out;
}

// Whether a requested length differs from the input's.
inline bool needsPadding(const ql::dim4 &in, dim_t npad, const dim_t *pad) {
    for (dim_t i = 0; i < 4 && i < npad; i++)
        if (in[i] != pad[i]) return true;
    return false;
}

// The non-redundant half of a real signal's spectrum along dimension 0.
inline ql::dim4 halfSpectrumDims(const ql::dim4 &real) {
    ql::dim4 out = real;
    out[0] = real[0] / 2 + 1;
    return out;
}

// The real dims that a half spectrum stands for.
inline ql::dim4 realSignalDims(const ql::dim4 &half, bool oddLength) {
    ql::dim4 out = half;
    out[0] = 2 * half[0] + (oddLength ? 1 : 0) - 2;
    return out;
}

// The number of transforms of rank over dims: the product of the dims from
// rank on, each truncated to 32 bits, in 32-bit arithmetic (as the plan
// libraries take it).
inline int batchOf(const ql::dim4 &dims, int rank) {
    std::uint32_t batch = 1;
    for (int i = rank; i < 4; i++) batch *= static_cast<std::uint32_t>(static_cast<int>(dims[i]));
    return static_cast<int>(batch);
}

// Whether a transform over dims of rank can be described in the plan
// libraries' 32-bit parameters: every extent, the element count and the
// number of transforms below 2^31.
inline bool fitsPlanParameters(const ql::dim4 &dims) {
    const dim_t limit = dim_t(1) << 31;
    dim_t count = 1;
    for (int i = 0; i < 4; i++) {
        if (dims[i] >= limit) return false;
        count *= dims[i];
        if (count >= limit) return false;
    }
    return true;
}

// The lengths the OpenCL plan library transforms: 2^a 3^b 5^c, and every
// length up to 1.
inline bool isSupLen(dim_t length) {
    if (length <= 1) return true;
    while (length > 1) {
        if (length % 2 == 0)
            length /= 2;
        else if (length % 3 == 0)
            length /= 3;
        else if (length % 5 == 0)
            length /= 5;
        else
            return false;
    }
    return true;
}

// The kinds of transform and their type codes in the CUDA plan library.
enum class Kind { ComplexToComplex, RealToComplex, ComplexToReal };

inline int cufftTypeCode(Kind kind, bool isDouble) {
    switch (kind) {
        case Kind::ComplexToComplex:
            return isDouble ? 0x69 : 0x29;
        case Kind::RealToComplex:
            return isDouble ? 0x6a : 0x2a;
        default:
            return isDouble ? 0x6c : 0x2c;
    }
}

// Element strides of an array, fastest dimension first.
struct Geometry {
    ql::dim4 dims;
    ql::dim4 strides;
};

// The advanced layout of the CUDA plan library for a transform of rank
// whose lengths are `lengths` (the real signal's for the real transforms):
// sizes and embeddings slowest first, an element stride and the distance
// between transforms per side. The embedding of each dimension but the
// slowest is the ratio of the strides around it, so that the layout reaches
// the elements of any array whose strides are multiples of each other; for
// a dense array it is the array's dims.
struct ManyLayout {
    int rank = 1;
    int n[3] = {0, 0, 0};
    int inembed[3] = {0, 0, 0};
    int istride = 1, idist = 1;
    int onembed[3] = {0, 0, 0};
    int ostride = 1, odist = 1;
    int type = 0;
    int batch = 1;
};

// The first rank dims in reverse order as ints (the order of the CUDA plan
// library's sizes).
template <int rank>
void reverseDimsToInt(int out[rank], const ql::dim4 &dims) {
    for (int i = 0; i < rank; i++) out[i] = static_cast<int>(dims[rank - 1 - i]);
}

inline void embedding(int rank, const Geometry &g, int out[3]) {
    for (int i = 0; i < rank; i++) {
        // out[rank - 1 - i] belongs to dimension i
        const dim_t below = g.strides[i] > 0 ? g.strides[i] : 1;
        out[rank - 1 - i] =
            i + 1 < rank ? static_cast<int>(g.strides[i + 1] / below) : static_cast<int>(g.dims[i]);
    }
}

inline ManyLayout manyLayout(int rank, Kind kind, bool isDouble, const ql::dim4 &lengths,
                             const Geometry &in, const Geometry &out) {
    ManyLayout l;
    l.rank = rank;
    for (int i = 0; i < rank; i++) l.n[i] = static_cast<int>(lengths[rank - 1 - i]);
    embedding(rank, in, l.inembed);
    embedding(rank, out, l.onembed);
    l.istride = static_cast<int>(in.strides[0]);
    l.idist = static_cast<int>(in.strides[rank]);
    l.ostride = static_cast<int>(out.strides[0]);
    l.odist = static_cast<int>(out.strides[rank]);
    l.type = cufftTypeCode(kind, isDouble);
    l.batch = batchOf(lengths, rank);
    return l;
}

// The CUDA plan key: "rank:", each size, each input embedding then stride
// and distance (when given), the same for the output, then "type:batch".
inline std::string manyKey(int rank, const int *n, const int *inembed, int istride, int idist,
                           const int *onembed, int ostride, int odist, int type, int batch) {
    std::string key;
    char piece[64];
    auto add = [&](const char *format, auto... values) {
        std::snprintf(piece, sizeof(piece), format, values...);
        key += piece;
    };
    add("%d:", rank);
    for (int i = 0; i < rank; i++) add("%d:", n[i]);
    if (inembed) {
        for (int i = 0; i < rank; i++) add("%d:", inembed[i]);
        add("%d:%d:", istride, idist);
    }
    if (onembed) {
        for (int i = 0; i < rank; i++) add("%d:", onembed[i]);
        add("%d:%d:", ostride, odist);
    }
    add("%d:%d", type, batch);
    return key;
}

inline std::string manyKey(const ManyLayout &l) {
    return manyKey(l.rank, l.n, l.inembed, l.istride, l.idist, l.onembed, l.ostride, l.odist,
                   l.type, l.batch);
}

// The OpenCL plan key: layouts and rank, each length, each input stride and
// the input distance, the same for the output, then "precision:batch".
inline std::string clfftKey(int inLayout, int outLayout, int rank, const size_t *lengths,
                            const size_t *inStrides, size_t inDistance, const size_t *outStrides,
                            size_t outDistance, int precision, size_t batch) {
    std::string key;
    char piece[64];
    std::snprintf(piece, sizeof(piece), "%d:%d:%d:", inLayout, outLayout, rank);
    key += piece;
    auto addU = [&](size_t v) {
        std::snprintf(piece, sizeof(piece), "%" PRIu64 ":", static_cast<std::uint64_t>(v));
        key += piece;
    };
    for (int i = 0; i < rank; i++) addU(lengths[i]);
    for (int i = 0; i < rank; i++) addU(inStrides[i]);
    addU(inDistance);
    for (int i = 0; i < rank; i++) addU(outStrides[i]);
    addU(outDistance);
    std::snprintf(piece, sizeof(piece), "%d:%" PRIu64, precision,
                  static_cast<std::uint64_t>(batch));
    key += piece;
    return key;
}

// A plan of one of the plan libraries as the device cache holds it
// (common::DeviceCache, first in, first out): the handle, destroyed once the
// cache has dropped the entry and no transform holds it any more, and the
// lock a transform holds from its lookup until its execution is issued
// (neither library's plans may be used by two threads at once). Moving
// hands the handle on; a moved-from plan destroys nothing.
template <typename Handle>
class CachedPlan {
  public:
    using Destroy = std::function<void(Handle)>;

    CachedPlan(Handle handle, Destroy destroy)
        : handle_(handle), destroy_(std::move(destroy)), use_(new std::mutex) {}
    CachedPlan(CachedPlan &&other) noexcept
        : handle_(other.handle_),
          destroy_(std::exchange(other.destroy_, nullptr)),
          use_(std::move(other.use_)) {}
    CachedPlan(const CachedPlan &) = delete;
    CachedPlan &operator=(const CachedPlan &) = delete;
    CachedPlan &operator=(CachedPlan &&) = delete;
    ~CachedPlan() {
        if (destroy_) destroy_(handle_);
    }

    Handle handle() const { return handle_; }
    std::mutex &use() const { return *use_; }

  private:
    Handle handle_;
    Destroy destroy_;
    std::unique_ptr<std::mutex> use_;
};

}  // namespace fftplan
