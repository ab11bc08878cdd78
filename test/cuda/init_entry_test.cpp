// Every entry point that makes an array from nothing initialises the library
// first (ql_init); the core no longer does it for them.
#if __has_include(<cudahost/control.hpp>)

#include "device_fixture.hpp"
#include "../api/file_test_util.hpp"

#include <ql/array.h>
#include <ql/data.h>
#include <ql/imageio.h>
#include <ql/io.h>
#include <ql/array.hpp>
#include <ql/exception.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using devtest::device;
using devtest::GiB;

namespace {

// Pairs an entry point's name with a call that makes one array through it, so a single loop can
// put them all through the same sequence: replace the devices, see the library uninitialised, make
// the array, see it initialised, release it. A second test uses a device whose stream creation
// fails and checks that the cause reaches callers of both the C and the C++ interface. The fixture
// supplies the input files and the uninitialised state.
struct Creator {
    const char *name;
    std::function<ql_err(ql_array *)> make;
};

class InitByEntry : public devtest::SimulatedMachine {
  protected:
    // Must stay declared ahead of the two paths: members are initialised in declaration order and
    // both paths are built from this directory.
    filetest::ScratchDir dir_;
    std::string arrays_ = dir_.file("arrays.qla");
    std::string image_ = dir_.file("grey.png");

    void SetUp() override {
        // The files are written while the library is initialised; each case
        // then starts from a library that is not.
        const dim_t dims[] = {4, 3};
        ql_array a = nullptr;
        // This first call also initialises the library, which is why no test may take the state
        // left by SetUp as a fresh one.
        ASSERT_EQ(QL_SUCCESS, ql_constant(&a, 7, 2, dims, f32));
        int index = -1;
        // The key "a" and index 0 are what the two array-reading cases ask for later, so the file
        // must hold this one array under that key.
        ASSERT_EQ(QL_SUCCESS, ql_save_array(&index, "a", a, arrays_.c_str(), false));
        ASSERT_EQ(QL_SUCCESS, ql_save_image(image_.c_str(), a));
        ASSERT_EQ(QL_SUCCESS, ql_release_array(a));
    }

    // Replacing the simulated devices drops the initialised state; the loop below asserts this
    // before each call.
    void startUninitialised() { devtest::useDevices({device("A", GiB)}); }
};

TEST_F(InitByEntry, EveryCreatingEntryInitialises) {
    // Static, so the lambdas without a capture can still name these arrays. The 12 floats fill the
    // 4 x 3 shape.
    static const float host[12] = {};
    static const dim_t dims[] = {4, 3};
    // A dense column-major layout: neighbours in a column are 1 element apart, columns 4 apart,
    // the length of the first dimension.
    static const dim_t strides[] = {1, 4};
    static const dim_t tile[] = {1, 1};
    const std::vector<Creator> creators = {
        {"ql_create_array", [](ql_array *o) { return ql_create_array(o, host, 2, dims, f32); }},
        {"ql_create_handle", [](ql_array *o) { return ql_create_handle(o, 2, dims, f32); }},
        {"ql_device_array",
         [](ql_array *o) {
             void *data = nullptr;
             // The runtime's own allocation: ql_alloc_device would initialise.
             if (cudaMalloc(&data, sizeof(host)) != cudaSuccess) return QL_ERR_OUT_OF_MEMORY;
             const ql_err err = ql_device_array(o, data, 2, dims, f32);
             // The buffer is freed here only when no array was made from it; after a success it
             // stays with the array, which the loop releases.
             if (err != QL_SUCCESS) cudaFree(data);
             return err;
         }},
        {"ql_create_strided_array",
         [](ql_array *o) {
             return ql_create_strided_array(o, host, 0, 2, dims, strides, f32, qlHost);
         }},
        {"ql_constant", [](ql_array *o) { return ql_constant(o, 1, 2, dims, f32); }},
        {"ql_constant_complex",
         [](ql_array *o) { return ql_constant_complex(o, 1, 2, 2, dims, c32); }},
        {"ql_constant_long", [](ql_array *o) { return ql_constant_long(o, 1, 2, dims); }},
        {"ql_constant_ulong", [](ql_array *o) { return ql_constant_ulong(o, 1, 2, dims); }},
        {"ql_identity", [](ql_array *o) { return ql_identity(o, 2, dims, f32); }},
        {"ql_range", [](ql_array *o) { return ql_range(o, 2, dims, 0, f32); }},
        {"ql_iota", [](ql_array *o) { return ql_iota(o, 2, dims, 2, tile, f32); }},
        {"ql_randu", [](ql_array *o) { return ql_randu(o, 2, dims, f32); }},
        {"ql_randn", [](ql_array *o) { return ql_randn(o, 2, dims, f32); }},
        {"ql_read_array_index",
         [this](ql_array *o) { return ql_read_array_index(o, arrays_.c_str(), 0); }},
        {"ql_read_array_key",
         [this](ql_array *o) { return ql_read_array_key(o, arrays_.c_str(), "a"); }},
        {"ql_load_image", [this](ql_array *o) { return ql_load_image(o, image_.c_str(), false); }},
        {"ql_load_image_native",
         [this](ql_array *o) { return ql_load_image_native(o, image_.c_str()); }},
    };
    for (const Creator &c : creators) {
        // Needed in every round: the previous creator left the library initialised, and the next
        // would then pass without initialising anything.
        startUninitialised();
        ASSERT_FALSE(api::initialisedForTesting()) << c.name;
        ql_array out = nullptr;
        ASSERT_EQ(QL_SUCCESS, c.make(&out)) << c.name << ": " << devtest::lastError();
        EXPECT_TRUE(api::initialisedForTesting()) << c.name;
        EXPECT_EQ(QL_SUCCESS, ql_release_array(out)) << c.name;
    }
}

// A start that fails reports its cause: the array entry point that starts
// the library, the explicit start and the class interface all carry the
// runtime's text, not an empty message of the start's own.
TEST_F(InitByEntry, AFailedStartKeepsItsCause) {
    auto broken = device("Broken", GiB);
    // The device is present but its streams cannot be created, so the failure comes during the
    // start and not from finding no device.
    broken.streamCreateStatus = cudaErrorDevicesUnavailable;
    devtest::useDevices({broken});
    // 46 is the numeric value of cudaErrorDevicesUnavailable, the status injected above.
    const std::string cause = "CUDA Error (46)";
    // The second round shows that a failed start is neither taken for a finished one nor loses its
    // cause when tried again.
    for (int attempt = 0; attempt < 2; attempt++) {
        SCOPED_TRACE(attempt);
        const dim_t n = 3;
        ql_array a = nullptr;
        EXPECT_EQ(QL_ERR_DRIVER_UNAVAILABLE, ql_constant(&a, 1, 1, &n, f32));
        EXPECT_EQ(nullptr, a);
        EXPECT_NE(std::string::npos, devtest::lastError().find(cause)) << devtest::lastError();
        EXPECT_FALSE(api::initialisedForTesting());

        EXPECT_EQ(QL_ERR_DRIVER_UNAVAILABLE, ql_init());
        EXPECT_NE(std::string::npos, devtest::lastError().find(cause)) << devtest::lastError();

        try {
            // The C++ interface has no status to return, so the same failure must arrive as an
            // exception carrying both the code and the text.
            const ql::array b = ql::constant(1, 3);
            ADD_FAILURE() << "no exception";
        } catch (const ql::exception &e) {
            EXPECT_EQ(QL_ERR_DRIVER_UNAVAILABLE, e.err());
            EXPECT_NE(std::string::npos, std::string(e.what()).find(cause)) << e.what();
        }
    }
}

}  // namespace

#endif
