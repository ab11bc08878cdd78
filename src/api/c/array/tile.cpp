// ql_tile: an array repeated along its four dimensions. Where only extents
// of 1 repeat, the result is a lazy sum with a zero constant (-0, so that
// every value keeps its bits) that the fused kernel broadcasts; otherwise the
// backend tile copies.
#include <ql/shape.h>

#include "elementwise.hpp"
#include "handle.hpp"
#include "shape_family.hpp"

#include <plans/shape_rules.hpp>
#include <array/tile.hpp>

#include <cstring>
#include <type_traits>

namespace {

// The zero added on the broadcast path: -0, because x + (-0) is x for every
// floating x, -0 included, where x + 0 would turn -0 into +0.
template <typename T>
T zeroToAdd() {
    if constexpr (isComplex<T>()) {
        // Both parts -0: a complex value is its real and imaginary parts.
        const PartType<T> parts[2] = {PartType<T>(-0.0), PartType<T>(-0.0)};
        T out;
        static_assert(sizeof(out) == sizeof(parts), "complex layout");
        std::memcpy(&out, parts, sizeof(out));
        return out;
    } else if constexpr (std::is_floating_point<T>::value) {
        return T(-0.0);
    } else {
        return T{};
    }
}

template <typename T>
detail::Array<T> tileArray(const detail::Array<T> &in, const ql::dim4 &tileDims) {
    const ql::dim4 &idims = in.dims();
    bool broadcast = true;
    for (unsigned k = 0; k < 4; k++) broadcast &= idims[k] == 1 || tileDims[k] == 1;
    if (!broadcast) return detail::tile<T>(in, tileDims);
    const ql::dim4 odims = common::tiledDims(idims, tileDims);
    const detail::Array<T> zeros = detail::constantArray<T>(odims, zeroToAdd<T>());
    return detail::binaryOp<T, T, ql_add_t>(in, zeros, odims);
}

// Whether every tiled extent, the element count and the byte count of the
// output can be counted: large counts would otherwise wrap around to a small
// output that the copy overruns.
bool tiledExtentsFit(const ql::dim4 &idims, const ql::dim4 &tileDims, size_t elementSize) {
    ql::dim4 odims;
    for (unsigned k = 0; k < 4; k++) {
        if (__builtin_mul_overflow(idims[k], tileDims[k], &odims[k])) return false;
    }
    return elementsFit(odims, elementSize);
}

ql_err ql_tile(ql_array *out, const ql_array in, const ql::dim4 &tileDims) {
    return answer(out, [&] {
        const common::ArrayInfo &info = getInfo(in);
        QL_DIM_ASSERT(1, info.dims().elements() > 0);
        QL_DIM_ASSERT(2, tileDims.elements() > 0);
        return dispatchType<ShapeTypes>(info.getType(), 1, [&](auto tag) {
            using T = typename decltype(tag)::type;
            QL_DIM_ASSERT(2, tiledExtentsFit(info.dims(), tileDims, sizeof(T)));
            return makeHandle<T>(tileArray<T>(asArray<T>(in), tileDims));
        });
    });
}

}  // namespace

ql_err ql_tile(ql_array *out, const ql_array in, const unsigned x, const unsigned y,
               const unsigned z, const unsigned w) {
    return ql_tile(out, in, ql::dim4(x, y, z, w));
}
