// Template matching, written once for both backends.
#include <image/match_template.hpp>
#include <tables/instances.hpp>

#include <tables/type_table.hpp>

namespace QL_BACKEND {

template <typename inType, typename outType>
Array<outType> match_template(const Array<inType> &sImg, const Array<inType> &tImg,
                              const ql_match_type mType) {
    Array<outType> out = emptyArray<outType>(sImg.dims());
    const InParam<inType> s = sImg;
    const InParam<inType> t = tImg;
    const OutParam<outType> o = out;
    const bool needMean = mType == QL_ZSAD || mType == QL_LSAD || mType == QL_ZSSD ||
                          mType == QL_LSSD || mType == QL_ZNCC;
    // LSAD and LSSD scale the template to each window's mean: r = the
    // window's sum over the template's, both compensated (exact for
    // integers) in the same steps; a template whose sum is 0 (an all-zero
    // one among them) is compared unscaled.
    const bool scaled = mType == QL_LSAD || mType == QL_LSSD;
    kernel::matchTemplate<inType, outType>(o, s, t, static_cast<int>(mType), needMean, scaled);
    return out;
}

QL_MATCH_TEMPLATE_INSTANCES(match_template)

}  // namespace QL_BACKEND
