// The typed constants of the generator programs' build options.
#include "kernel/typed_options.hpp"

#include <gtest/gtest.h>

using namespace opencl;
using namespace opencl::kernel;

TEST(GeneratorOptions, TypedConstantsReadAsTheProgramsExpect) {
    EXPECT_EQ("1", optionText<char>(1));
    EXPECT_EQ("0", optionText<uintl>(0));
    EXPECT_EQ("1.000000", optionText<float>(1));
    EXPECT_EQ("0.000000", optionText<double>(0));
    // Real part, then imaginary, the order an OpenCL vector literal such as (float2)(1,0) takes.
    EXPECT_EQ("1,0", optionText<cdouble>(1));
    EXPECT_EQ("0,0", optionText<cfloat>(0));
    BuildOptions opts;
    opts.define("T", typeName<char>());
    // The constant's text casts to T by name, so the same options must define T for the program to
    // compile.
    defineConstant<char>(opts, "ONE", 1);
    defineConstant<char>(opts, "ZERO", 0);
    EXPECT_EQ(" -D T=char -D ONE=(T)(1) -D ZERO=(T)(0)", opts.str());
}
