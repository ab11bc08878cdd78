// Grey-level morphology of both backends: the operations the entry points
// call (entries/image/morph.cpp, written once) and the launchers each
// backend defines (cuda/kernel/image/morph*.cu, opencl/kernel/image/
// morph.cpp with morph.cl), for the types of image/morph_types.hpp.
#pragma once

#include <contract.hpp>

// The instances of a template of the family (the operations and the
// launchers of both backends): erosion and dilation for every code of
// QL_MORPH_TYPES.
#define QL_MORPH_INSTANCES(F) \
    QL_INSTANCES_THEN(F, QL_MORPH_TYPES, true) QL_INSTANCES_THEN(F, QL_MORPH_TYPES, false)

namespace QL_BACKEND {

namespace kernel {

// The largest mask sides: 19 for images, 7 for volumes.
constexpr int MAX_MORPH_LEN = 19;
constexpr int MAX_MORPH3D_LEN = 7;

// Every pixel of every image of in (dims 2 and 3 a batch) becomes the
// maximum (isDilation) or minimum of itself and of the neighbours at (i - h,
// j - h), h = windLen / 2, whose mask element (i, j) is non-zero; positions
// outside the image read the nearest edge pixel. windLen is odd, 3 to
// MAX_MORPH_LEN; mask is dense, windLen x windLen. Floating maxima and
// minima ignore a NaN operand.
template <typename T, bool isDilation>
void morph(OutParam<T> out, InParam<T> in, InParam<T> mask, int windLen);

// Whether morph itself takes a mask of non-zero elements as the two passes
// of morphLine, reading the mask on the device: then the caller launches
// morph for every mask, with no read of the mask on the host first.
bool morphChecksMaskOnDevice();

// One pass of a window of windLen ones (odd, 3 to MAX_MORPH_LEN) along
// dimension dim (0 or 1) of every image of in: each pixel becomes the
// maximum (isDilation) or minimum of the windLen pixels centred on it along
// dim, positions outside the image reading the nearest edge pixel. out is
// dense, of in's dims. morph by a square mask of non-zero elements is this
// pass along 0 followed by one along 1, with the same result.
template <typename T, bool isDilation>
void morphLine(OutParam<T> out, InParam<T> in, int windLen, int dim);

// The same over volumes (dims 0 to 2; dim 3 a batch) with a dense cubic mask
// of odd side windLen, 3 to MAX_MORPH3D_LEN.
template <typename T, bool isDilation>
void morph3d(OutParam<T> out, InParam<T> in, InParam<T> mask, int windLen);

// The texts of the mask-shape errors, which name the backend.
const char *morphSquareText();
const char *morphSizeText();
const char *morphCubeText();
const char *morph3dSizeText();

}  // namespace kernel

// The dilation (isDilation) or erosion of in by mask, a new array of in's
// dims. The mask (w x w, w at most 19) selects neighbours by its non-zero
// elements; element (i, j) selects offset (i - w / 2, j - w / 2). A mask of
// even side or a view is first made a dense mask of odd side (zeros
// appended). QlError 203 for a mask that is not square or too large.
template <typename T, bool isDilation>
Array<T> morph(const Array<T> &in, const Array<T> &mask);

// The same for volumes with a cubic mask of side at most 7.
template <typename T, bool isDilation>
Array<T> morph3d(const Array<T> &in, const Array<T> &mask);

}  // namespace QL_BACKEND
