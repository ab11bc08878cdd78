// Template matching: the map of distances between a template and every
// window of a search image.
#include <ql/image.h>

#include "handle.hpp"

#include <image/match_template.hpp>

namespace {

// Validates a search image and a template, then dispatches once on their shared element type to
// compute the distance map. The helper names both the input type and the type of the map, which
// MatchTemplateOut derives from the input's.
template <typename inType, typename outType>
ql_array match(const ql_array sImg, const ql_array tImg, const ql_match_type mType) {
    return makeHandle<outType>(detail::match_template<inType, outType>(
        asArray<inType>(sImg), asArray<inType>(tImg), mType));
}

}  // namespace

ql_err ql_match_template(ql_array *out, const ql_array search_img, const ql_array template_img,
                         const ql_match_type m_type) {
    return answer(out, [&] {
        // clang-format off
        QL_ARG_ASSERT(3, (m_type>=QL_SAD && m_type<=QL_LSSD));
        // clang-format on
        const common::ArrayInfo &sInfo = getInfo(search_img);
        const common::ArrayInfo &tInfo = getInfo(template_img);
        const dim_t sNumDims = sInfo.dims().ndims();
        const dim_t tNumDims = tInfo.dims().ndims();
        const ql_dtype sType = sInfo.getType();
        // clang-format off
        QL_ARG_ASSERT(1, (sNumDims>=2));
        // The template has exactly two dimensions, while the search image may have more.
        QL_ARG_ASSERT(2, (tNumDims==2));
        // One dispatch covers both arrays, so their types must agree: an f32 template with a u8
        // search image is refused, not converted.
        QL_ARG_ASSERT(1, (sType==tInfo.getType()));
        // clang-format on
        return dispatchType<QL_TYPE_LIST(QL_MATCH_TEMPLATE_TYPES)>(sType, 1, [&](auto tag) {
            using T = typename decltype(tag)::type;
            return match<T, detail::MatchTemplateOut<T>>(search_img, template_img, m_type);
        });
    });
}
