// Resize, rotate and transform, written once for both backends: the output,
// the rotation matrix and the refusals; the backends only sample.
#include <image/transform.hpp>
#include <tables/instances.hpp>

#include <contract.hpp>
#include <core/err_common.hpp>
#include <image/dense_rows.hpp>
#include <image/transform_plan.hpp>
#include <tables/type_table.hpp>

namespace QL_BACKEND {

namespace {

bool knownMethod(ql_interp_type method) {
    return method == QL_INTERP_NEAREST || method == QL_INTERP_BILINEAR || method == QL_INTERP_LOWER;
}

void checkMethod(ql_interp_type method) {
    if (!knownMethod(method)) QL_ERROR("Unsupported interpolation type", QL_ERR_INVALID_ARGUMENT);
}

}  // namespace

template <typename T>
Array<T> resize(const Array<T> &in, const dim_t odim0, const dim_t odim1,
                const ql_interp_type method) {
    checkMethod(method);
    const ql::dim4 idims = in.dims();
    Array<T> out = emptyArray<T>(ql::dim4(odim0, odim1, idims[2], idims[3]));
    // An empty input has no pixel to read: its output is empty too.
    if (idims.elements() == 0 || out.dims().elements() == 0) return out;
    const Array<T> source = withDenseRows(in);
    const InParam<T> inParam = source;
    const OutParam<T> outParam = out;
    kernel::resize<T>(outParam, inParam, method);
    return out;
}

template <typename T>
Array<T> rotate(const Array<T> &in, const float theta, const ql::dim4 &odims,
                const ql_interp_type method) {
    checkMethod(method);
    const ql::dim4 idims = in.dims();
    if (odims[2] != idims[2] || odims[3] != idims[3])
        QL_ERROR("Rotation keeps dimensions 2 and 3", QL_ERR_INVALID_SIZE);
    Array<T> out = emptyArray<T>(odims);
    if (idims.elements() == 0 || odims.elements() == 0) return out;
    const auto matrix = common::rotationMatrix(theta, idims[0], idims[1], odims[0], odims[1]);
    const Array<T> source = withDenseRows(in);
    const InParam<T> inParam = source;
    const OutParam<T> outParam = out;
    kernel::rotate<T>(outParam, inParam, matrix.data(), method);
    return out;
}

template <typename T>
Array<T> transform(const Array<T> &in, const Array<float> &tf, const ql::dim4 &odims,
                   const ql_interp_type method, const bool inverse, const bool perspective) {
    checkMethod(method);
    const ql::dim4 idims = in.dims();
    const dim_t images = idims[2];
    const dim_t ntransforms = images > 0 ? odims[2] / images : 0;
    // The matrices of one call must fit the room the devices keep for them
    // (the CUDA library's constant memory); more are refused, never written
    // past it.
    if (ntransforms > common::maxTransforms(perspective))
        QL_ERROR("Too many transform matrices for one call", QL_ERR_INTERNAL);
    Array<T> out = emptyArray<T>(odims);
    if (idims.elements() == 0 || odims.elements() == 0 || ntransforms == 0) return out;
    // The kernels read the matrices as dense floats from the first one on.
    const Array<float> dense = tf.isLinear() ? tf : copyArray<float>(tf);
    const InParam<float> tfParam = dense;
    const Array<T> source = withDenseRows(in);
    const InParam<T> inParam = source;
    const OutParam<T> outParam = out;
    kernel::transform<T>(outParam, inParam, tfParam, ntransforms, method, inverse, perspective);
    return out;
}

QL_INSTANCES(resize, QL_TYPE_TABLE)
QL_INSTANCES(rotate, QL_TYPE_TABLE)
QL_INSTANCES(transform, QL_TYPE_TABLE)

}  // namespace QL_BACKEND
