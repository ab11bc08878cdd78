// The checks of the backends' non-free detector entry, shared by the CUDA
// and OpenCL backend tests: every call throws the base error with code 303
// and the message its last argument selects, for both instances and any
// image, leaving the six outputs as they were and allocating nothing.
#pragma once

#include "common/entry_util.hpp"

#include <core/err_common.hpp>
#include <vision/sift.hpp>

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

namespace qltest {

// What an output array is before and after the call: its buffer and extents.
struct Held {
    const void *buffer;
    ql::dim4 dims;
    bool operator==(const Held &o) const { return buffer == o.buffer && dims == o.dims; }
};

template <typename T>
Held heldOf(const QL_BACKEND::Array<T> &a) {
    return {a.getBuffer().get(), a.dims()};
}

template <typename T>
void expectSiftEntryRefuses(const ql::dim4 &imageDims, bool gloh) {
    using QL_BACKEND::Array;
    SCOPED_TRACE(std::string(typeid(T).name()) + (gloh ? " GLOH " : " SIFT ") +
                 std::to_string(imageDims.elements()) + " pixels");
    const std::vector<T> pixels(size_t(imageDims.elements()), T(1));
    const Array<T> image = QL_BACKEND::arrayFromHostData<T>(imageDims, pixels.data());
    std::vector<Array<float>> outs;
    for (int k = 0; k < 6; k++)
        outs.push_back(QL_BACKEND::emptyArray<float>(ql::dim4(k + 1, 1, 1, 1)));
    std::vector<Held> before;
    for (const Array<float> &o : outs) before.push_back(heldOf(o));
    const Usage used = usage();

    bool thrown = false;
    try {
        QL_BACKEND::sift<T, T>(outs[0], outs[1], outs[2], outs[3], outs[4], outs[5], image, 3,
                               0.04f, 10.0f, 1.6f, true, 1.0f / 256.0f, 0.05f, gloh);
    } catch (const common::QlError &err) {
        thrown = true;
        EXPECT_EQ(typeid(common::QlError), typeid(err));
        EXPECT_EQ(QL_ERR_NONFREE_UNAVAILABLE, err.errorCode());
        EXPECT_EQ(std::string("Quelor was not built with nonfree support, ") +
                      (gloh ? "GLOH" : "SIFT") + " disabled\n",
                  err.what());
    }
    EXPECT_TRUE(thrown);
    for (size_t k = 0; k < outs.size(); k++) EXPECT_TRUE(before[k] == heldOf(outs[k])) << k;
    EXPECT_EQ(used, usage());
}

// Both instances, both messages, an empty image and a small one.
inline void expectSiftEntryRefusesEveryCall() {
    for (const ql::dim4 &dims : {ql::dim4(0, 1, 1, 1), ql::dim4(8, 6, 1, 1)})
        for (bool gloh : {false, true}) {
            expectSiftEntryRefuses<float>(dims, gloh);
            expectSiftEntryRefuses<double>(dims, gloh);
        }
}

}  // namespace qltest
