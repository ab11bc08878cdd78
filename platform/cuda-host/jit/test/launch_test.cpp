// Linking generated kernels with bitcode libraries, loading them and running
// them over grids.
#include "cuda_jit_host.h"
#include "jit_test_helpers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace qljit_test {
namespace {

// The layouts of <2 x float> and <2 x double>.
struct alignas(8) float2v {
    float x, y;
};
// alignas raises the alignment from 4 to 8 bytes for float2v and from 8 to 16 here, which the data
// layout (v64:64:64, v128:128:128) requires for vector loads without an explicit align.
struct alignas(16) double2v {
    double x, y;
};

// grid counts blocks and block counts threads. The product of all six must be at least n, or the
// last elements stay unwritten. Both z extents stay 1 because %gid ignores z.
struct Geometry {
    unsigned grid[3];
    unsigned block[3];
    int n;  // elements; fewer than the threads tests the bounds check
};

std::ostream &operator<<(std::ostream &out, const Geometry &g) {
    return out << "grid " << g.grid[0] << "x" << g.grid[1] << "x" << g.grid[2] << ", block "
               << g.block[0] << "x" << g.block[1] << "x" << g.block[2] << ", n " << g.n;
}

class FloatKernel : public ::testing::TestWithParam<Geometry> {
  protected:
    // Runs out[i] = f(a[i], b[i]) with the kernel and checks every element and
    // the untouched guard elements after the last one.
    template <typename Reference>
    void check(const JitKernel &kernel, Reference reference) {
        const Geometry &g = GetParam();
        const int guard = 8;
        DeviceVector<float> a(g.n), b(g.n), out(g.n + guard, -1.0f);
        // a rises while b falls, so wrong indices and mixed-up operands show: element 4 holds 1
        // and 996. The values are multiples of 0.25 that float holds exactly.
        for (int i = 0; i < g.n; ++i) {
            a[i] = 0.25f * i;
            b[i] = 1000.0f - i;
        }
        float *pa = a.data(), *pb = b.data(), *po = out.data();
        int n = g.n;
        ASSERT_EQ(kernel.launch(g.grid[0], g.grid[1], g.grid[2], g.block[0], g.block[1], g.block[2],
                                {&pa, &pb, &po, &n}),
                  CUDA_SUCCESS);
        // ASSERT_FLOAT_EQ allows 4 units in the last place, which leaves room for rounding in the
        // sine; the guards must match exactly. A fatal failure leaves check only, not the test
        // that called it.
        for (int i = 0; i < g.n; ++i)
            ASSERT_FLOAT_EQ(out[i], reference(a[i], b[i])) << "element " << i << ", " << g;
        for (int i = g.n; i < g.n + guard; ++i) ASSERT_EQ(out[i], -1.0f) << "guard " << i;
    }
};

// The sum is 1000 - 0.75 * i, different for each element, so a thread that works on a wrong index
// cannot go unnoticed.
TEST_P(FloatKernel, Add) {
    JitKernel kernel(nvvmText(floatBinaryKernel("KER11093821970193", "%r = fadd float %x, %y")),
                     "KER11093821970193");
    ASSERT_EQ(kernel.status(), CUDA_SUCCESS) << kernel.errorLog();
    check(kernel, [](float x, float y) { return x + y; });
}

// The declarations let libNVVM compile the two calls and the link resolves them from the bitcode,
// so the names must match the library's symbols exactly. The shared body reads only %r; %s and %t
// are free names.
TEST_P(FloatKernel, LibraryCalls) {
    JitKernel kernel(nvvmText(floatBinaryKernel("KERlib",
                                                "%s = call float @_Z7___twicef(float %x)\n"
                                                "%t = call float @_Z11___twicesinf(float %y)\n"
                                                "%r = fadd float %s, %t",
                                                "declare float @_Z7___twicef(float)\n"
                                                "declare float @_Z11___twicesinf(float)\n")),
                     "KERlib", {testLibrary()});
    ASSERT_EQ(kernel.status(), CUDA_SUCCESS) << kernel.errorLog();
    check(kernel, [](float x, float y) { return 2.0f * x + 2.0f * std::sin(y); });
}

// Threads against elements: 1 for 1, 1024 for 1000, 1536 for 1500, 1280 for 1280 and 5376 for
// 5000. The exact fits need every thread, and the others rely on the bounds check to stop the
// spare ones.
INSTANTIATE_TEST_SUITE_P(Grids, FloatKernel,
                         ::testing::Values(Geometry{{1, 1, 1}, {1, 1, 1}, 1},
                                           Geometry{{4, 1, 1}, {256, 1, 1}, 1000},
                                           Geometry{{3, 2, 1}, {32, 8, 1}, 1500},
                                           Geometry{{2, 5, 1}, {64, 2, 1}, 1280},
                                           Geometry{{7, 3, 1}, {16, 16, 1}, 5000}));

// out[i] = swap(in[i]) + scalar for complex float, and
// dout[i] = din[i] + dscalar for complex double, in one kernel.
std::string complexKernelText() {
    // Filled in by hand because floatBinaryKernel fixes the parameter list. %n has to be there for
    // the shared entry block.
    KernelText kernel;
    kernel.name = "KERcplx";
    kernel.params =
        "<2 x float>* %in, <2 x float> %c, <2 x float>* %out, <2 x double>* %din, "
        "<2 x double> %dc, <2 x double>* %dout, i32 %n";
    kernel.paramTypes =
        "<2 x float>*, <2 x float>, <2 x float>*, <2 x double>*, <2 x double>, <2 x double>*, i32";
    kernel.core =
        "%pi = getelementptr inbounds <2 x float>, <2 x float>* %in, i64 %idx\n"
        "%z = load <2 x float>, <2 x float>* %pi\n"
        "%s = call <2 x float> @_Z6___swap6float2(<2 x float> %z)\n"
        "%r = fadd <2 x float> %s, %c\n"
        "%po = getelementptr inbounds <2 x float>, <2 x float>* %out, i64 %idx\n"
        "store <2 x float> %r, <2 x float>* %po\n"
        "%pd = getelementptr inbounds <2 x double>, <2 x double>* %din, i64 %idx\n"
        "%w = load <2 x double>, <2 x double>* %pd\n"
        "%v = call <2 x double> @_Z6___add7double2S_(<2 x double> %w, <2 x double> %dc)\n"
        "%pe = getelementptr inbounds <2 x double>, <2 x double>* %dout, i64 %idx\n"
        "store <2 x double> %v, <2 x double>* %pe\n"
        "ret void\n";
    kernel.declarations =
        "declare <2 x float> @_Z6___swap6float2(<2 x float>)\n"
        "declare <2 x double> @_Z6___add7double2S_(<2 x double> , <2 x double>)\n";
    return nvvmText(kernel);
}

// Vectors passed by value sit between pointers, so a wrong size or offset for one could spoil
// later parameters too. Element 3 starts as (3, -6) and (1.5, 9); the swap and sum give (4, 23),
// the plain sum (0.5, 9.25).
TEST(JitLaunch, ComplexArgumentsFollowTheHostCallingConvention) {
    JitKernel kernel(complexKernelText(), "KERcplx", {testLibrary()});
    ASSERT_EQ(kernel.status(), CUDA_SUCCESS) << kernel.errorLog();
    const int n = 300;
    DeviceVector<float2v> in(n), out(n);
    DeviceVector<double2v> din(n), dout(n);
    for (int i = 0; i < n; ++i) {
        in[i] = float2v{1.0f * i, -2.0f * i};
        din[i] = double2v{0.5 * i, 3.0 * i};
    }
    float2v c = {10.0f, 20.0f};
    double2v dc = {-1.0, 0.25};
    float2v *pi = in.data(), *po = out.data();
    double2v *pd = din.data(), *pe = dout.data();
    int count = n;
    // The arguments follow the order in kernel.params. 512 threads serve 300 elements.
    ASSERT_EQ(kernel.launch(2, 1, 1, 256, 1, 1, {&pi, &c, &po, &pd, &dc, &pe, &count}),
              CUDA_SUCCESS);
    for (int i = 0; i < n; ++i) {
        ASSERT_EQ(out[i].x, -2.0f * i + 10.0f) << i;
        ASSERT_EQ(out[i].y, 1.0f * i + 20.0f) << i;
        ASSERT_EQ(dout[i].x, 0.5 * i - 1.0) << i;
        ASSERT_EQ(dout[i].y, 3.0 * i + 0.25) << i;
    }
}

// The driver copies a 32-bit parameter from the address it is given: the low
// half of a 64-bit field on the little-endian host.
TEST(JitLaunch, ReadsParameterWidthsFromTheKernel) {
    JitKernel kernel(nvvmText(floatBinaryKernel("KERwidth", "%r = fsub float %x, %y")), "KERwidth");
    ASSERT_EQ(kernel.status(), CUDA_SUCCESS) << kernel.errorLog();
    DeviceVector<float> a = {5, 6, 7}, b = {1, 1, 1}, out(3, 0.0f);
    float *pa = a.data(), *pb = b.data(), *po = out.data();
    // 32 threads see a bound of 2, so the third element must stay 0; a 7 - 1 = 6 there would mean
    // that the bound was misread.
    int64_t n = 2;
    ASSERT_EQ(kernel.launch(1, 1, 1, 32, 1, 1, {&pa, &pb, &po, &n}), CUDA_SUCCESS);
    EXPECT_EQ(std::vector<float>(out.begin(), out.end()), (std::vector<float>{4, 5, 0}));
}

TEST(JitLaunch, ChecksTheConfigurationAsADevice) {
    JitKernel kernel(nvvmText(floatBinaryKernel("KERcfg", "%r = fadd float %x, %y")), "KERcfg");
    ASSERT_EQ(kernel.status(), CUDA_SUCCESS) << kernel.errorLog();
    DeviceVector<float> a{1}, b{2}, out{0};
    float *pa = a.data(), *pb = b.data(), *po = out.data();
    int n = 1;
    std::vector<void *> args = {&pa, &pb, &po, &n};
    // Each row breaks one limit: a zero extent, a grid above 65535 in y or z, a block above 1024
    // in x or above 64 in z. {64, 32, 1} keeps its extents in range but asks for 2048 threads,
    // over the 1024 that a block may hold.
    const struct {
        unsigned g[3], b[3];
    } invalid[] = {{{0, 1, 1}, {1, 1, 1}},     {{1, 0, 1}, {1, 1, 1}},
                   {{1, 1, 1}, {0, 1, 1}},     {{1, 65536, 1}, {1, 1, 1}},
                   {{1, 1, 65536}, {1, 1, 1}}, {{1, 1, 1}, {1025, 1, 1}},
                   {{1, 1, 1}, {64, 32, 1}},   {{1, 1, 1}, {1, 1, 65}}};
    // Starting from an empty log, the zero count below shows that refused launches are not
    // recorded.
    qljitClearLaunchLog();
    for (const auto &c : invalid)
        EXPECT_EQ(kernel.launch(c.g[0], c.g[1], c.g[2], c.b[0], c.b[1], c.b[2], args),
                  CUDA_ERROR_INVALID_VALUE)
            << c.g[0] << "x" << c.g[1] << "x" << c.g[2] << " / " << c.b[0] << "x" << c.b[1] << "x"
            << c.b[2];
    EXPECT_EQ(qljitLaunchCount(), 0u);
    EXPECT_EQ(out[0], 0.0f);
    // One byte over 48 KB of shared memory. JitKernel::launch passes a fixed 0 there, so the
    // driver is called directly.
    EXPECT_EQ(cuLaunchKernel(kernel.function(), 1, 1, 1, 1, 1, 1, 48 * 1024 + 1, nullptr,
                             args.data(), nullptr),
              CUDA_ERROR_INVALID_VALUE);
    EXPECT_EQ(cuLaunchKernel(kernel.function(), 1, 1, 1, 1, 1, 1, 0, nullptr, nullptr, nullptr),
              CUDA_ERROR_INVALID_VALUE);
    EXPECT_EQ(cuLaunchKernel(nullptr, 1, 1, 1, 1, 1, 1, 0, nullptr, args.data(), nullptr),
              CUDA_ERROR_INVALID_HANDLE);
    // The largest y extent with the largest block makes 65535 * 1024 = 67107840 threads, whose
    // indices still fit in 32 bits. With n = 1 only thread 0 writes, 1 + 2 = 3.
    EXPECT_EQ(kernel.launch(1, 65535, 1, 1024, 1, 1, args), CUDA_SUCCESS);
    EXPECT_EQ(out[0], 3.0f);
}

TEST(JitLaunch, RecordsLaunchesAndFailsOnRequest) {
    JitKernel kernel(nvvmText(floatBinaryKernel("KERlog", "%r = fmul float %x, %y")), "KERlog");
    ASSERT_EQ(kernel.status(), CUDA_SUCCESS) << kernel.errorLog();
    DeviceVector<float> a{3}, b{2}, out{0};
    float *pa = a.data(), *pb = b.data(), *po = out.data();
    int n = 1;
    qljitClearLaunchLog();
    ASSERT_EQ(kernel.launch(12, 14, 1, 32, 8, 1, {&pa, &pb, &po, &n}), CUDA_SUCCESS);
    EXPECT_EQ(out[0], 6.0f);
    qljitFailNextLaunch(CUDA_ERROR_LAUNCH_FAILED);
    // Cleared so that the 6 from the first launch cannot pass for output of the failed one.
    out[0] = 0;
    EXPECT_EQ(kernel.launch(1, 1, 1, 1, 1, 1, {&pa, &pb, &po, &n}), CUDA_ERROR_LAUNCH_FAILED);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(kernel.launch(1, 1, 1, 1, 1, 1, {&pa, &pb, &po, &n}), CUDA_SUCCESS);
    EXPECT_EQ(out[0], 6.0f);
    // The launch that failed on request is counted too, unlike those refused for their
    // configuration.
    ASSERT_EQ(qljitLaunchCount(), 3u);
    qljitLaunchRecord record;
    // Records run from the newest back: index 2 of three is the first launch, the 12 x 14 one, and
    // index 3 is past the end.
    ASSERT_TRUE(qljitLaunchRecordAt(2, &record));
    EXPECT_STREQ(record.kernel, "KERlog");
    EXPECT_EQ(record.grid[0], 12u);
    EXPECT_EQ(record.grid[1], 14u);
    EXPECT_EQ(record.block[0], 32u);
    EXPECT_EQ(record.block[1], 8u);
    EXPECT_FALSE(qljitLaunchRecordAt(3, &record));
}

// The runtime's injected launch faults reach JIT launches too, with their
// skip count, and leave the output untouched. Like any refusal of the driver
// interface that leaves the context sound, they do not set the runtime's
// last error.
TEST(JitLaunch, TakesTheRuntimesInjectedLaunchFaults) {
    JitKernel kernel(nvvmText(floatBinaryKernel("KERfault", "%r = fsub float %x, %y")), "KERfault");
    ASSERT_EQ(kernel.status(), CUDA_SUCCESS) << kernel.errorLog();
    DeviceVector<float> a{5}, b{2}, out{0};
    float *pa = a.data(), *pb = b.data(), *po = out.data();
    int n = 1;
    std::vector<void *> args = {&pa, &pb, &po, &n};
    cudahost::failNext(cudahost::Fault::Launch, cudaErrorLaunchOutOfResources, 1);
    EXPECT_EQ(kernel.launch(1, 1, 1, 1, 1, 1, args), CUDA_SUCCESS);
    EXPECT_EQ(out[0], 3.0f);
    // The 3 of the first launch is wiped, so a faulted launch that still ran would show.
    out[0] = 0;
    EXPECT_EQ(kernel.launch(1, 1, 1, 1, 1, 1, args), CUDA_ERROR_LAUNCH_OUT_OF_RESOURCES);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(cudaGetLastError(), cudaSuccess)
        << "the driver leaves the runtime's last error alone";
    EXPECT_EQ(kernel.launch(1, 1, 1, 1, 1, 1, args), CUDA_SUCCESS) << "the fault is not sticky";
    EXPECT_EQ(out[0], 3.0f);
}

// A JIT launch runs under the runtime's rules: an address outside device
// memory faults it, stickily, and in the asynchronous mode it waits for the
// next synchronisation like any other work.
TEST(JitLaunch, RunsUnderTheRuntimesRules) {
    JitKernel kernel(nvvmText(floatBinaryKernel("KERrule", "%r = fadd float %x, %y")), "KERrule");
    ASSERT_EQ(kernel.status(), CUDA_SUCCESS) << kernel.errorLog();
    int n = 1;
    {
        DeviceVector<float> a{1}, b{2};
        float host = 0;
        float *pa = a.data(), *pb = b.data(), *po = &host;
        EXPECT_EQ(kernel.launch(1, 1, 1, 1, 1, 1, {&pa, &pb, &po, &n}), CUDA_ERROR_ILLEGAL_ADDRESS);
        EXPECT_EQ(host, 0.0f);
        EXPECT_EQ(cudaGetLastError(), cudaErrorIllegalAddress);
        // Now every address is device memory, so the error can come only from the earlier fault.
        po = pa;
        EXPECT_EQ(kernel.launch(1, 1, 1, 1, 1, 1, {&pa, &pb, &po, &n}), CUDA_ERROR_ILLEGAL_ADDRESS)
            << "the fault is sticky";
    }
    // Clears the sticky fault, which would make the next launch fail as well. The buffers above
    // are already destroyed, while the kernel built before the reset goes on working.
    cudahost::configure(cudahost::PlatformConfig{});
    cudahost::ExecutionConfig queued;
    queued.asynchronous = true;
    cudahost::setExecution(queued);
    {
        DeviceVector<float> a{1}, b{2}, out{0};
        float *pa = a.data(), *pb = b.data(), *po = out.data();
        std::vector<void *> args = {&pa, &pb, &po, &n};
        EXPECT_EQ(kernel.launch(1, 1, 1, 1, 1, 1, args), CUDA_SUCCESS);
        a[0] = 5;  // the launch took its arguments, not the data
        EXPECT_EQ(out[0], 0.0f) << "nothing runs before a synchronisation";
        // The result is 5 + 2 = 7 and not 1 + 2 = 3, because the queued kernel reads memory when
        // it runs.
        EXPECT_EQ(cudaDeviceSynchronize(), cudaSuccess);
        EXPECT_EQ(out[0], 7.0f);
    }
    // Takes the queued mode back for later tests. The checks since the last reset are EXPECTs, so
    // a failed one does not return before this line.
    cudahost::configure(cudahost::PlatformConfig{});
}

}  // namespace
}  // namespace qljit_test
