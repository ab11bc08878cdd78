// Geometric image transforms, both backends: resize, rotate and the affine or
// perspective transform (entries/image/transform.cpp, once for both), over
// the launchers each backend defines (cuda/kernel/image/, opencl/kernel/
// image/). Images are the planes of dimensions 0 and 1; every launcher takes
// the sampling rules of image/sampling.h.
#pragma once

#include <contract.hpp>

#include <ql/defines.h>

namespace QL_BACKEND {

// Every plane of in resampled to odim0 x odim1 (nearest, bilinear or lower);
// dimensions 2 and 3 are kept. An empty input gives the empty output.
template <typename T>
Array<T> resize(const Array<T> &in, const dim_t odim0, const dim_t odim1,
                const ql_interp_type method);

// Every plane of in turned by theta radians about its centre into an output
// of odims (odims[2], odims[3] those of in); positions outside give zero.
template <typename T>
Array<T> rotate(const Array<T> &in, const float theta, const ql::dim4 &odims,
                const ql_interp_type method);

// Every image of in (dimension 2) under every matrix of tf (f32, 6 or 9
// floats each, dense from its first element), into odims = (o0, o1, images
// x matrices, 1): output image t x images + j is image j under matrix t.
// With inverse the matrices map output pixels to input positions, otherwise
// they are inverted first. More matrices than one call holds are refused.
template <typename T>
Array<T> transform(const Array<T> &in, const Array<float> &tf, const ql::dim4 &odims,
                   const ql_interp_type method, const bool inverse, const bool perspective);

namespace kernel {

// Resize of every plane of in into out (its final extents).
template <typename T>
void resize(OutParam<T> out, InParam<T> in, const ql_interp_type method);

// The matrix (6 floats, output pixel to input position) applied to every
// plane of in, written to out (same dimensions 2 and 3).
template <typename T>
void rotate(OutParam<T> out, InParam<T> in, const float *matrix, const ql_interp_type method);

// The transform of every image of in under each of ntransforms matrices of
// tf (at most common::maxTransforms), into out.
template <typename T>
void transform(OutParam<T> out, InParam<T> in, InParam<float> tf, const dim_t ntransforms,
               const ql_interp_type method, const bool inverse, const bool perspective);

}  // namespace kernel

}  // namespace QL_BACKEND
