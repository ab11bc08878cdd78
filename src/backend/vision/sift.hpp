// The scale-invariant and gradient-histogram feature detectors of both
// backends. Neither is part of this build: the entry (entries/vision/
// sift.cpp, written once) keeps the backend interface complete and reports
// the missing module at once. Nothing in the library calls it; ql_sift and
// ql_gloh report the same condition themselves.
#pragma once

#include <contract.hpp>

// clang-format off
#define QL_SIFT_TYPES(X) X(f32) X(f64)
// clang-format on

namespace QL_BACKEND {

// Would detect the features of image (SIFT, or GLOH when compGlohDescriptor
// is set) into x, y, score, orientation and size and their descriptors into
// desc, from the detector settings of ql_sift and ql_gloh in their order.
// Always throws QlError 303 (QL_ERR_NONFREE_UNAVAILABLE) with the GLOH or
// the SIFT message; reads no other argument, touches no array and queues no
// device work.
template <typename T, typename convAccT>
unsigned sift(Array<float> &x, Array<float> &y, Array<float> &score, Array<float> &orientation,
              Array<float> &size, Array<float> &desc, const Array<T> &image, const unsigned nLayers,
              const float contrastThr, const float edgeThr, const float initSigma,
              const bool doubleInput, const float imgScale, const float featureRatio,
              const bool compGlohDescriptor);

}  // namespace QL_BACKEND
