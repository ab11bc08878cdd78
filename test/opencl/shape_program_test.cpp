// The shape programs of the OpenCL library: built once per device and
// specialisation, kept in the shared program cache, and built again for a
// user-added context on the same device; the results agree on both.
#include "api/array/shape_util.hpp"

#include <kernel/array/shape.hpp>
#include <platform.hpp>

#include <ql/opencl.h>

#include <gtest/gtest.h>

namespace {

using namespace shapetest;

// The cached transpose program of the active device for float without
// conjugation over extents that are not multiples of 32.
cl::Program floatTransposeProgram() {
    using namespace opencl::kernel;
    static const ProgramSource source{opencl::kernel_src::transpose_cl,
                                      opencl::kernel_src::transpose_cl_len};
    return getProgram("transpose", {shape_detail::transposeOpSource(), source},
                      shape_detail::transposeOptions<float>(false, false));
}

class ShapePrograms : public ::testing::Test {
  protected:
    cl_device_id device = nullptr;
    cl_context context = nullptr;
    void SetUp() override {
        ASSERT_EQ(QL_SUCCESS, qlcl_get_device_id(&device));
        cl_int status = 0;
        context = clCreateContext(nullptr, 1, &device, nullptr, nullptr, &status);
        ASSERT_EQ(CL_SUCCESS, status);
    }
    void TearDown() override {
        opencl::setDevice(0);
        clReleaseContext(context);
    }
};

TEST_F(ShapePrograms, BuiltOncePerDeviceAndSpecialisation) {
    const Host<float> in = distinct<float>({33, 17, 2, 1});
    const auto transposeOnActive = [&] {
        Handle src = toDevice(in);
        Handle out;
        EXPECT_EQ(QL_SUCCESS, ql_transpose(out.out(), src, false));
        expectEqual(transposeRef(in, false), out, "transpose");
    };
    transposeOnActive();
    const cl::Program first = floatTransposeProgram();
    transposeOnActive();
    EXPECT_EQ(first(), floatTransposeProgram()()) << "a second launch builds nothing";

    ASSERT_EQ(QL_SUCCESS, qlcl_add_device_context(device, context, nullptr));
    ASSERT_EQ(QL_SUCCESS, qlcl_set_device_context(device, context));
    transposeOnActive();
    const cl::Program user = floatTransposeProgram();
    EXPECT_NE(first(), user());
    EXPECT_EQ(context, user.getInfo<CL_PROGRAM_CONTEXT>()());
    transposeOnActive();
    EXPECT_EQ(user(), floatTransposeProgram()());

    opencl::setDevice(0);
    EXPECT_EQ(first(), floatTransposeProgram()()) << "the built-in device keeps its program";
    ASSERT_EQ(QL_SUCCESS, qlcl_delete_device_context(device, context));
}

}  // namespace
