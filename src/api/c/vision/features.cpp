// Feature lists: creation, shared copies, release and the getters.
#include "features.hpp"

#include <ql/array.h>

#include "frame.hpp"

#include <memory>

namespace {

// The record's five handles, in the order they are made and released.
constexpr ql_array FeatureRecord::*kArrays[5] = {&FeatureRecord::x, &FeatureRecord::y,
                                                 &FeatureRecord::score, &FeatureRecord::orientation,
                                                 &FeatureRecord::size};

// The record behind feat, which takes argument position position; a null
// list is refused, and so (208) is a handle that is no live feature list.
FeatureRecord recordOf(const ql_features feat, int position) {
    QL_ARG_ASSERT(position, feat != nullptr);
    checkLive(feat, HandleKind::features);
    return featuresFromHandle(feat);
}

// Releases the handles of record that are set (used on error paths, where a
// second failure is not reported over the first).
void releaseArrays(const FeatureRecord &record) {
    for (ql_array FeatureRecord::*field : kArrays)
        if (record.*field) ql_release_array(record.*field);
}

template <ql_array FeatureRecord::*field>
ql_err getArray(ql_array *out, const ql_features feat) {
    return frame([&] {
        QL_ARG_ASSERT(0, out != nullptr);
        *out = recordOf(feat, 1).*field;
    });
}

}  // namespace

ql_features makeFeaturesHandle(const FeatureRecord &record) {
    auto made = std::make_unique<FeatureRecord>(record);
    noteHandleMade(made.get(), HandleKind::features);
    // The list releases its arrays; a caller's release of one is refused.
    for (ql_array FeatureRecord::*field : kArrays)
        if (record.*field) noteHandleLent(record.*field);
    return made.release();
}

ql_features makeFeatures(dim_t n, const detail::Array<float> &x, const detail::Array<float> &y,
                         const detail::Array<float> &score, const detail::Array<float> &orientation,
                         const detail::Array<float> &size) {
    HandleGuard hx(makeHandle<float>(x)), hy(makeHandle<float>(y)),
        hscore(makeHandle<float>(score)), horientation(makeHandle<float>(orientation)),
        hsize(makeHandle<float>(size));
    const ql_features feat = makeFeaturesHandle(
        FeatureRecord{n, hx.get(), hy.get(), hscore.get(), horientation.get(), hsize.get()});
    for (HandleGuard *guard : {&hx, &hy, &hscore, &horientation, &hsize}) guard->take();
    return feat;
}

FeatureRecord featuresFromHandle(const ql_features feat) {
    return *static_cast<const FeatureRecord *>(feat);
}

ql_err ql_create_features(ql_features *out, const dim_t num) {
    return answer(out, [&] {
        FeatureRecord record{num, nullptr, nullptr, nullptr, nullptr, nullptr};
        if (num > 0) {
            const dim_t dims[4] = {num, 1, 1, 1};
            for (ql_array FeatureRecord::*field : kArrays) {
                const ql_err err = ql_create_handle(&(record.*field), 4, dims, f32);
                if (err != QL_SUCCESS) {
                    // No array of a list that is not returned is left behind.
                    record.*field = nullptr;
                    releaseArrays(record);
                    QL_ERROR("\n", err);
                }
            }
        }
        return makeFeaturesHandle(record);
    });
}

ql_err ql_retain_features(ql_features *out, const ql_features feat) {
    return answer(out, [&] {
        const FeatureRecord old = recordOf(feat, 1);
        FeatureRecord copy{old.n, nullptr, nullptr, nullptr, nullptr, nullptr};
        for (ql_array FeatureRecord::*field : kArrays) {
            if (!(old.*field)) continue;
            const ql_err err = ql_retain_array(&(copy.*field), old.*field);
            if (err != QL_SUCCESS) {
                copy.*field = nullptr;
                releaseArrays(copy);
                QL_ERROR("\n", err);
            }
        }
        return makeFeaturesHandle(copy);
    });
}

ql_err ql_release_features(ql_features feat) {
    return frame([&] {
        FeatureRecord *record = static_cast<FeatureRecord *>(feat);
        QL_ARG_ASSERT(0, record != nullptr);
        releaseHandle(
            feat, HandleKind::features,
            [&] {
                // A failing release leaves the list live and as it was for
                // that array and those after it; the ones before are gone,
                // so they are cleared.
                for (ql_array FeatureRecord::*field : kArrays) {
                    if (!(record->*field)) continue;
                    releaseArrayHandle(record->*field, HandleKind::lentArray);
                    record->*field = nullptr;
                }
            },
            [](void *shell) { delete static_cast<FeatureRecord *>(shell); });
    });
}

ql_err ql_get_features_num(dim_t *num, const ql_features feat) {
    return frame([&] {
        QL_ARG_ASSERT(0, num != nullptr);
        *num = recordOf(feat, 1).n;
    });
}

ql_err ql_get_features_xpos(ql_array *out, const ql_features feat) {
    return getArray<&FeatureRecord::x>(out, feat);
}

ql_err ql_get_features_ypos(ql_array *out, const ql_features feat) {
    return getArray<&FeatureRecord::y>(out, feat);
}

ql_err ql_get_features_score(ql_array *out, const ql_features feat) {
    return getArray<&FeatureRecord::score>(out, feat);
}

ql_err ql_get_features_orientation(ql_array *out, const ql_features feat) {
    return getArray<&FeatureRecord::orientation>(out, feat);
}

ql_err ql_get_features_size(ql_array *out, const ql_features feat) {
    return getArray<&FeatureRecord::size>(out, feat);
}
