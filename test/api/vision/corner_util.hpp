// What the corner detector tests share: images made on the host (blocks of
// rectangles, single bright pixels, noise), the feature list read back as
// sorted corners, the comparison with a host result, and the order of the
// detectors' results.
#pragma once

#include "../api_test_util.hpp"

#include <ql/vision.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace cornertest {

using namespace apitest;

struct Corner {
    float x;  // column
    float y;  // row
    float score;
};

inline bool byPlace(const Corner &a, const Corner &b) {
    return std::tie(a.x, a.y) < std::tie(b.x, b.y);
}

// A d0 x d1 image of value 10 holding filled rectangles of values 20 to 100
// (all exact in every element type) at random places.
inline std::vector<float> blocks(dim_t d0, dim_t d1, int rects, unsigned seed) {
    std::vector<float> img(size_t(d0 * d1), 10.0f);
    std::mt19937 gen(seed);
    for (int r = 0; r < rects; ++r) {
        const dim_t w = 3 + dim_t(gen() % 9), h = 3 + dim_t(gen() % 9);
        const dim_t i0 = dim_t(gen() % unsigned(d0)), j0 = dim_t(gen() % unsigned(d1));
        const float v = float(20 + 10 * (gen() % 9));
        for (dim_t j = j0; j < std::min(d1, j0 + h); ++j)
            for (dim_t i = i0; i < std::min(d0, i0 + w); ++i) img[size_t(j * d0 + i)] = v;
    }
    return img;
}

// A d0 x d1 image of value background holding a rectangle of value 100 over
// rows i0 to i1 - 1 (dimension 0) and columns j0 to j1 - 1 (dimension 1).
inline std::vector<float> withRectangle(dim_t d0, dim_t d1, float background, dim_t i0, dim_t i1,
                                        dim_t j0, dim_t j1) {
    std::vector<float> img(size_t(d0 * d1), background);
    for (dim_t j = j0; j < j1; ++j)
        for (dim_t i = i0; i < i1; ++i) img[size_t(j * d0 + i)] = 100.0f;
    return img;
}

// The values as an array of element type T.
template <typename T, typename V>
Handle imageOf(const std::vector<V> &img, std::vector<dim_t> dims) {
    std::vector<T> values(img.size());
    for (size_t i = 0; i < img.size(); ++i) {
        if constexpr (std::is_same<T, Bool8>::value)
            values[i].v = static_cast<char>(img[i]);
        else
            values[i] = static_cast<T>(img[i]);
    }
    return hostArray(values, dims);
}

// Owns a feature list.
class List {
    ql_features feat_ = nullptr;

  public:
    List() = default;
    List(const List &) = delete;
    List &operator=(const List &) = delete;
    ~List() {
        if (feat_) {
            EXPECT_EQ(QL_SUCCESS, ql_release_features(feat_));
        }
    }
    ql_features *out() { return &feat_; }
    ql_features get() const { return feat_; }
};

// The corners of a list in their order; checks the count, the extents of
// the five arrays and the constant orientation and size.
inline std::vector<Corner> cornersOf(const List &list) {
    dim_t n = -1;
    EXPECT_EQ(QL_SUCCESS, ql_get_features_num(&n, list.get()));
    ql_array x = nullptr, y = nullptr, s = nullptr, o = nullptr, z = nullptr;
    EXPECT_EQ(QL_SUCCESS, ql_get_features_xpos(&x, list.get()));
    EXPECT_EQ(QL_SUCCESS, ql_get_features_ypos(&y, list.get()));
    EXPECT_EQ(QL_SUCCESS, ql_get_features_score(&s, list.get()));
    EXPECT_EQ(QL_SUCCESS, ql_get_features_orientation(&o, list.get()));
    EXPECT_EQ(QL_SUCCESS, ql_get_features_size(&z, list.get()));
    if (n == 0) {
        for (ql_array a : {x, y, s}) EXPECT_EQ((std::vector<dim_t>{0, 0, 0, 0}), dimsOf(a));
        for (ql_array a : {o, z}) EXPECT_EQ((std::vector<dim_t>{0, 1, 1, 1}), dimsOf(a));
        return {};
    }
    for (ql_array a : {x, y, s, o, z}) {
        EXPECT_EQ((std::vector<dim_t>{n, 1, 1, 1}), dimsOf(a));
        ql_dtype type = b8;
        EXPECT_EQ(QL_SUCCESS, ql_get_type(&type, a));
        EXPECT_EQ(f32, type);
    }
    const std::vector<float> xs = readBack<float>(x), ys = readBack<float>(y),
                             ss = readBack<float>(s), os = readBack<float>(o),
                             zs = readBack<float>(z);
    std::vector<Corner> out;
    for (size_t i = 0; i < size_t(n); ++i) {
        EXPECT_EQ(0.0f, os[i]);
        EXPECT_EQ(1.0f, zs[i]);
        out.push_back({xs[i], ys[i], ss[i]});
    }
    return out;
}

// "" when got holds the corners of want (any order), scores within a
// relative tolerance; else the first difference.
inline std::string sameCorners(std::vector<Corner> want, std::vector<Corner> got,
                               float tolerance = 1e-5f) {
    std::sort(want.begin(), want.end(), byPlace);
    std::sort(got.begin(), got.end(), byPlace);
    if (want.size() != got.size())
        return "want " + std::to_string(want.size()) + " corners, got " +
               std::to_string(got.size());
    for (size_t i = 0; i < want.size(); ++i) {
        const Corner &a = want[i], &b = got[i];
        const float slack = tolerance * std::max(1.0f, std::fabs(a.score));
        if (a.x != b.x || a.y != b.y || std::fabs(a.score - b.score) > slack)
            return "corner " + std::to_string(i) + ": want (" + std::to_string(a.x) + ", " +
                   std::to_string(a.y) + ") " + std::to_string(a.score) + ", got (" +
                   std::to_string(b.x) + ", " + std::to_string(b.y) + ") " +
                   std::to_string(b.score);
    }
    return "";
}

// The order every detector gives its corners: by decreasing score, equal
// scores by the pixel, smaller position along dimension 1 first, then along
// dimension 0. FAST and Harris give x along dimension 1, SUSAN y.
inline bool rankedBefore(const Corner &a, const Corner &b, bool xAlongDim1) {
    if (a.score != b.score) return a.score > b.score;
    const float a1 = xAlongDim1 ? a.x : a.y, b1 = xAlongDim1 ? b.x : b.y;
    const float a0 = xAlongDim1 ? a.y : a.x, b0 = xAlongDim1 ? b.y : b.x;
    return std::tie(a1, a0) < std::tie(b1, b0);
}

// The first n of the corners in that order.
inline std::vector<Corner> rankedFirst(std::vector<Corner> all, size_t n, bool xAlongDim1) {
    std::sort(all.begin(), all.end(),
              [&](const Corner &a, const Corner &b) { return rankedBefore(a, b, xAlongDim1); });
    if (all.size() > n) all.resize(n);
    return all;
}

// "" when got comes in that order; else the first pair out of it.
inline std::string inRankOrder(const std::vector<Corner> &got, bool xAlongDim1) {
    for (size_t i = 1; i < got.size(); ++i)
        if (!rankedBefore(got[i - 1], got[i], xAlongDim1))
            return "corner " + std::to_string(i) + " (" + std::to_string(got[i].x) + ", " +
                   std::to_string(got[i].y) + ") " + std::to_string(got[i].score) +
                   " is not ranked after the one before it";
    return "";
}

// "" when got is want entry by entry, scores equal; else the first
// difference.
inline std::string sameList(const std::vector<Corner> &want, const std::vector<Corner> &got) {
    if (want.size() != got.size())
        return "want " + std::to_string(want.size()) + " corners, got " +
               std::to_string(got.size());
    for (size_t i = 0; i < want.size(); ++i) {
        const Corner &a = want[i], &b = got[i];
        if (a.x != b.x || a.y != b.y || a.score != b.score)
            return "entry " + std::to_string(i) + ": want (" + std::to_string(a.x) + ", " +
                   std::to_string(a.y) + ") " + std::to_string(a.score) + ", got (" +
                   std::to_string(b.x) + ", " + std::to_string(b.y) + ") " +
                   std::to_string(b.score);
    }
    return "";
}

// A d0 x d1 image of uniform noise of whole numbers 0 to 255.
inline std::vector<float> noise(dim_t d0, dim_t d1, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> dist(0, 255);
    std::vector<float> img(size_t(d0 * d1));
    for (float &v : img) v = float(dist(gen));
    return img;
}

// Whether every corner of got is one of want (at its place, with its score).
inline bool subsetOf(const std::vector<Corner> &got, const std::vector<Corner> &want) {
    for (const Corner &c : got) {
        const bool found = std::any_of(want.begin(), want.end(), [&](const Corner &w) {
            return w.x == c.x && w.y == c.y &&
                   std::fabs(w.score - c.score) <= 1e-5f * std::max(1.0f, std::fabs(w.score));
        });
        if (!found) return false;
    }
    return true;
}

}  // namespace cornertest
