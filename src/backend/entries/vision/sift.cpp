// The non-free feature detectors' entry, written once for both backends:
// it reports the absent module and does nothing else.
#include <vision/sift.hpp>
#include <tables/instances.hpp>

#include <core/err_common.hpp>
#include <tables/type_table.hpp>

namespace QL_BACKEND {

template <typename T, typename convAccT>
unsigned sift(Array<float> & /*x*/, Array<float> & /*y*/, Array<float> & /*score*/,
              Array<float> & /*orientation*/, Array<float> & /*size*/, Array<float> & /*desc*/,
              const Array<T> & /*image*/, const unsigned /*nLayers*/, const float /*contrastThr*/,
              const float /*edgeThr*/, const float /*initSigma*/, const bool /*doubleInput*/,
              const float /*imgScale*/, const float /*featureRatio*/,
              const bool compGlohDescriptor) {
    if (compGlohDescriptor)
        QL_ERROR("Quelor was not built with nonfree support, GLOH disabled\n",
                 QL_ERR_NONFREE_UNAVAILABLE);
    QL_ERROR("Quelor was not built with nonfree support, SIFT disabled\n",
             QL_ERR_NONFREE_UNAVAILABLE);
}

// The image type is also the convolution's accumulation type.
#define QL_SIFT_ARGS_(D) TypeOf<D>, TypeOf<D>
QL_INSTANCES_ARGS(sift, QL_SIFT_ARGS_, QL_SIFT_TYPES)
#undef QL_SIFT_ARGS_

}  // namespace QL_BACKEND
