// The libNVVM stand-in: what it accepts, what it rejects and how it reports.
#include "jit_test_helpers.hpp"

#include <gtest/gtest.h>

#include <cstring>

namespace qljit_test {
namespace {

// Expected first line of a compiled result, newline included. The content test and the size test
// both use it, so they break together if the compiler writes another text in front of the IR.
const char kMarker[] = "; NVVM host module\n";

// Base text of the tests, a kernel that compiles as it stands. The reject cases edit substrings of
// it, so their search strings depend on the exact spelling that the two helpers produce.
std::string addKernel() { return nvvmText(floatBinaryKernel("KER1", "%r = fadd float %x, %y")); }

// Swaps the first occurrence only and returns the text unchanged when the search string is absent,
// so a caller has to make sure that the edit took place.
std::string replaced(std::string text, const std::string &from, const std::string &to) {
    size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

TEST(Nvvm, CompiledResultKeepsTheIrBehindTheMarker) {
    std::string text = addKernel();
    NvvmOutcome outcome = compileNvvm(text);
    // Fatal on failure, because back() below is undefined on an empty result.
    ASSERT_EQ(outcome.status, NVVM_SUCCESS) << outcome.log;
    EXPECT_EQ(outcome.log, "");
    // The size counts the terminating zero.
    ASSERT_EQ(outcome.result.back(), '\0');
    EXPECT_EQ(std::string(outcome.result.c_str()), kMarker + text);
}

// One edit of the working kernel and the answer it must bring. The label becomes part of the test
// name, so it has to be unique and made of letters and digits.
struct RejectCase {
    const char *label;
    const char *from;
    const char *to;
    nvvmResult status;
    const char *logPart;
};

class NvvmRejects : public ::testing::TestWithParam<RejectCase> {};

TEST_P(NvvmRejects, WithStatusAndLog) {
    const RejectCase &c = GetParam();
    std::string text = replaced(addKernel(), c.from, c.to);
    // Guards against a search string that no longer occurs: the unchanged text would compile, and
    // the failure would point at the status instead of at the case.
    ASSERT_NE(text, addKernel()) << "the case does not change the kernel";
    NvvmOutcome outcome = compileNvvm(text);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_NE(outcome.log.find(c.logPart), std::string::npos) << outcome.log;
    EXPECT_TRUE(outcome.result.empty());
}

// UndefinedValue uses %zz, which nothing defines. InvalidIr defines %q one line after its use, so
// the name resolves but the order is wrong, and a different status is expected. NoIrVersion drops
// the version line, while IrVersionOne keeps it and changes the version from 2.0 to 1.0.
INSTANTIATE_TEST_SUITE_P(
    Cases, NvvmRejects,
    ::testing::Values(RejectCase{"OldLoadSyntax", "load i32, i32* %two", "load i32* %two",
                                 NVVM_ERROR_COMPILATION, "generated kernel:"},
                      RejectCase{"OpaquePointer", "float* %out,", "ptr %out,",
                                 NVVM_ERROR_COMPILATION, "generated kernel:"},
                      RejectCase{"OldMetadataSyntax", "!1 = !{void", "!1 = metadata !{void",
                                 NVVM_ERROR_COMPILATION, "generated kernel:"},
                      RejectCase{"UndefinedValue", "fadd float %x, %y", "fadd float %x, %zz",
                                 NVVM_ERROR_COMPILATION, "%zz"},
                      RejectCase{"NoIrVersion", "!nvvmir.version = !{!2}\n", "",
                                 NVVM_ERROR_IR_VERSION_MISMATCH, "nvvmir.version"},
                      RejectCase{"IrVersionOne", "!{i32 2, i32 0}", "!{i32 1, i32 0}",
                                 NVVM_ERROR_IR_VERSION_MISMATCH, "IR version 1.0"},
                      RejectCase{"InvalidIr", "%r = fadd float %x, %y",
                                 "%r = fadd float %q, %y\n%q = fadd float %x, %y",
                                 NVVM_ERROR_INVALID_IR, "invalid IR"}),
    [](const ::testing::TestParamInfo<RejectCase> &info) { return info.param.label; });

TEST(Nvvm, MalformedTextLogNamesTheLine) {
    std::string text = replaced(addKernel(), "load i32, i32* %two", "load i32* %two");
    NvvmOutcome outcome = compileNvvm(text);
    ASSERT_EQ(outcome.status, NVVM_ERROR_COMPILATION);
    // The log quotes the offending line, as a compiler log does.
    EXPECT_NE(outcome.log.find("generated kernel:16:"), std::string::npos) << outcome.log;
    EXPECT_NE(outcome.log.find("load i32* %two"), std::string::npos) << outcome.log;
}

// Takes one program through its states in order: no module, no result, a refused module, a refused
// option, a good compile, destruction. The refused calls must leave it usable for the later ones.
TEST(Nvvm, ProgramErrors) {
    nvvmProgram prog = nullptr;
    ASSERT_EQ(nvvmCreateProgram(&prog), NVVM_SUCCESS);
    size_t size = 0;
    EXPECT_EQ(nvvmCompileProgram(prog, 0, nullptr), NVVM_ERROR_NO_MODULE_IN_PROGRAM);
    EXPECT_EQ(nvvmGetCompiledResultSize(prog, &size), NVVM_ERROR_INVALID_PROGRAM);
    EXPECT_EQ(nvvmAddModuleToProgram(prog, nullptr, 10, "x"), NVVM_ERROR_INVALID_INPUT);
    std::string text = addKernel();
    ASSERT_EQ(nvvmAddModuleToProgram(prog, text.c_str(), text.size(), nullptr), NVVM_SUCCESS);
    const char *bad[] = {"-no-such-option"};
    EXPECT_EQ(nvvmCompileProgram(prog, 1, bad), NVVM_ERROR_INVALID_OPTION);
    const char *good[] = {"-arch=compute_75", "-opt=3"};
    EXPECT_EQ(nvvmCompileProgram(prog, 2, good), NVVM_SUCCESS);
    EXPECT_EQ(nvvmGetCompiledResultSize(prog, &size), NVVM_SUCCESS);
    EXPECT_EQ(size, std::strlen(kMarker) + text.size() + 1);
    EXPECT_EQ(nvvmDestroyProgram(&prog), NVVM_SUCCESS);
    EXPECT_EQ(prog, nullptr);
    // prog is null by now, so this call gets a null program and not a stale pointer.
    EXPECT_EQ(nvvmDestroyProgram(&prog), NVVM_ERROR_INVALID_PROGRAM);
    EXPECT_EQ(nvvmCompileProgram(nullptr, 0, nullptr), NVVM_ERROR_INVALID_PROGRAM);
}

TEST(Nvvm, ErrorStrings) {
    const std::pair<nvvmResult, const char *> cases[] = {
        {NVVM_SUCCESS, "NVVM_SUCCESS"},
        {NVVM_ERROR_OUT_OF_MEMORY, "NVVM_ERROR_OUT_OF_MEMORY"},
        {NVVM_ERROR_PROGRAM_CREATION_FAILURE, "NVVM_ERROR_PROGRAM_CREATION_FAILURE"},
        {NVVM_ERROR_IR_VERSION_MISMATCH, "NVVM_ERROR_IR_VERSION_MISMATCH"},
        {NVVM_ERROR_INVALID_INPUT, "NVVM_ERROR_INVALID_INPUT"},
        {NVVM_ERROR_INVALID_PROGRAM, "NVVM_ERROR_INVALID_PROGRAM"},
        {NVVM_ERROR_INVALID_IR, "NVVM_ERROR_INVALID_IR"},
        {NVVM_ERROR_INVALID_OPTION, "NVVM_ERROR_INVALID_OPTION"},
        {NVVM_ERROR_NO_MODULE_IN_PROGRAM, "NVVM_ERROR_NO_MODULE_IN_PROGRAM"},
        {NVVM_ERROR_COMPILATION, "NVVM_ERROR_COMPILATION"},
        {NVVM_ERROR_CANCELLED, "NVVM_ERROR_CANCELLED"},
        // The largest value the enumeration can hold (0 to 15) that names no result.
        {static_cast<nvvmResult>(15), "NVVM_ERROR not found"},
    };
    for (const auto &c : cases) EXPECT_STREQ(nvvmGetErrorString(c.first), c.second) << c.first;
}

// Pins the IR version to 2.0, the one the working kernel declares. The debug versions are fetched
// but not compared.
TEST(Nvvm, Versions) {
    int major = 0, minor = 0, dbgMajor = 0, dbgMinor = 0;
    ASSERT_EQ(nvvmIRVersion(&major, &minor, &dbgMajor, &dbgMinor), NVVM_SUCCESS);
    EXPECT_EQ(major, 2);
    EXPECT_EQ(minor, 0);
}

}  // namespace
}  // namespace qljit_test
