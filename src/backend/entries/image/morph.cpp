// The morphology operations, written once for both backends: the mask
// checks, the mask made dense and of odd side, and the launch.
#include <image/morph.hpp>
#include <image/morph_types.hpp>
#include <tables/instances.hpp>

#include <contract.hpp>
#include <core/err_common.hpp>
#include <tables/type_table.hpp>

#include <algorithm>
#include <vector>

namespace QL_BACKEND {

namespace {

// The mask as the kernels read it: dense from its first element, of odd side
// (an even side w gets a zero row and column appended, so that element (i,
// j) still selects offset (i - w / 2, j - w / 2)).
template <typename T>
Array<T> kernelMask(const Array<T> &mask, const int rank) {
    const dim_t side = mask.dims()[0];
    const dim_t odd = side % 2 == 0 ? side + 1 : side;
    if (odd == side && mask.isLinear()) return mask;
    const ql::dim4 dims(odd, odd, rank == 3 ? odd : 1, 1);
    return padArray<T, T>(mask, dims, T(0), 1.0);
}

// Whether every element of the dense mask selects its neighbour, so that the
// window is a full square and the morphology two one-dimensional passes.
// The mask is small (at most 19 x 19): it is read on the host.
template <typename T>
bool selectsAll(const Array<T> &mask) {
    std::vector<T> values(static_cast<size_t>(mask.elements()));
    copyData(values.data(), mask);
    return std::all_of(values.begin(), values.end(), [](T v) { return !(v == T(0)); });
}

}  // namespace

template <typename T, bool isDilation>
Array<T> morph(const Array<T> &in, const Array<T> &mask) {
    const ql::dim4 md = mask.dims();
    if (md[0] != md[1]) QL_ERROR(kernel::morphSquareText(), QL_ERR_INVALID_SIZE);
    if (md[0] > kernel::MAX_MORPH_LEN) QL_ERROR(kernel::morphSizeText(), QL_ERR_INVALID_SIZE);
    if (md[0] < 2) QL_ERROR("Morphology masks have a side of 2 or more", QL_ERR_INVALID_SIZE);
    Array<T> out = emptyArray<T>(in.dims());
    Array<T> m = mask;
    m.eval();
    m = kernelMask(m, 2);
    const int windLen = static_cast<int>(m.dims()[0]);
    if (!kernel::morphChecksMaskOnDevice() && selectsAll(m)) {
        Array<T> rows = emptyArray<T>(in.dims());
        kernel::morphLine<T, isDilation>(rows, in, windLen, 0);
        kernel::morphLine<T, isDilation>(out, rows, windLen, 1);
        return out;
    }
    kernel::morph<T, isDilation>(out, in, m, windLen);
    return out;
}

template <typename T, bool isDilation>
Array<T> morph3d(const Array<T> &in, const Array<T> &mask) {
    const ql::dim4 md = mask.dims();
    if (md[1] != md[0] || md[2] != md[0]) QL_ERROR(kernel::morphCubeText(), QL_ERR_INVALID_SIZE);
    if (md[0] > kernel::MAX_MORPH3D_LEN) QL_ERROR(kernel::morph3dSizeText(), QL_ERR_INVALID_SIZE);
    if (md[0] < 2) QL_ERROR("Morphology masks have a side of 2 or more", QL_ERR_INVALID_SIZE);
    Array<T> out = emptyArray<T>(in.dims());
    Array<T> m = mask;
    m.eval();
    m = kernelMask(m, 3);
    const int windLen = static_cast<int>(m.dims()[0]);
    kernel::morph3d<T, isDilation>(out, in, m, windLen);
    return out;
}

QL_MORPH_INSTANCES(morph)
QL_MORPH_INSTANCES(morph3d)

}  // namespace QL_BACKEND
