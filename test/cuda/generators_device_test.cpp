// The derived-array entry points refuse an input of another device, and the
// generators make their arrays on the active device.
#include "../api/api_test_util.hpp"
#include "device_fixture.hpp"

#include <ql/data.h>

using namespace apitest;

// The 3 by 3 input is made before the switch to device 1, so each call that derives an array from
// it has to fail, while an identity made after the switch has to report device 1.
class GeneratorDevices : public devtest::TwoDeviceMachine {};

TEST_F(GeneratorDevices, InputsOfAnotherDeviceAreRefused) {
    Handle in = hostArray(std::vector<float>(9, 1.0f), {3, 3});
    ASSERT_EQ(QL_SUCCESS, ql_set_device(1));
    const std::function<ql_err(ql_array *)> calls[] = {
        [&](ql_array *o) { return ql_diag_create(o, in, 0); },
        [&](ql_array *o) { return ql_diag_extract(o, in, 0); },
        [&](ql_array *o) { return ql_lower(o, in, false); },
        [&](ql_array *o) { return ql_upper(o, in, true); },
        [&](ql_array *o) { return ql_diff1(o, in, 0); },
        [&](ql_array *o) { return ql_diff2(o, in, 1); },
    };
    for (const auto &call : calls) {
        // A fresh null for each call shows up a refused call that still stored a handle.
        ql_array out = nullptr;
        EXPECT_EQ(QL_ERR_WRONG_DEVICE, call(&out));
        EXPECT_EQ(nullptr, out);
    }
    const dim_t dims[] = {2, 2};
    Handle made;
    ASSERT_EQ(QL_SUCCESS, ql_identity(made.out(), 2, dims, f32));
    // Starting from -1, a query that stored nothing can't pass for device 1.
    int device = -1;
    ASSERT_EQ(QL_SUCCESS, ql_get_device_id(&device, made));
    EXPECT_EQ(1, device);
}
