// The FFT stand-in against a direct transform in double: the advanced
// layout (strides, distances, embeddings), the real transforms, status codes,
// the device-memory check and stream order in the asynchronous mode.
#include <gtest/gtest.h>

#include <cufft.h>

#include <cudahost/control.hpp>
#include <cudahost/cufft_control.hpp>

#include <unistd.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using cd = std::complex<double>;

// Both hooks install a default configuration, so a test that changes it, as RunsInStreamOrder
// does, cannot pass its mode on to the next one.
class CufftStandIn : public ::testing::Test {
  protected:
    void SetUp() override { cudahost::configure(cudahost::PlatformConfig{}); }
    void TearDown() override { cudahost::configure(cudahost::PlatformConfig{}); }
};

// Returns device memory that the caller frees with cudaFree. The checks are EXPECT and not ASSERT
// because ASSERT returns without a value, which a function returning a pointer cannot do; after a
// failure the pointer is therefore still handed back.
template <typename T>
T *deviceCopy(const std::vector<T> &host) {
    T *p = nullptr;
    EXPECT_EQ(cudaMalloc(reinterpret_cast<void **>(&p), host.size() * sizeof(T)), cudaSuccess);
    EXPECT_EQ(cudaMemcpy(p, host.data(), host.size() * sizeof(T), cudaMemcpyHostToDevice),
              cudaSuccess);
    return p;
}

// `n` counts elements, not bytes. This is a blocking copy on no particular stream, so work queued
// on a created stream has to be synchronised before calling it.
template <typename T>
std::vector<T> hostCopy(const T *p, size_t n) {
    std::vector<T> host(n);
    EXPECT_EQ(cudaMemcpy(host.data(), p, n * sizeof(T), cudaMemcpyDeviceToHost), cudaSuccess);
    return host;
}

// Direct sum in O(n^2) with no scaling; sign -1 matches CUFFT_FORWARD. Reducing j * k modulo n
// keeps the angle within one turn and so keeps its precision: for n = 5, j = 3, k = 4 the product
// 12 becomes 2, an angle of 4 pi / 5.
std::vector<cd> dft(const std::vector<cd> &x, int sign) {
    const size_t n = x.size();
    std::vector<cd> y(n);
    for (size_t k = 0; k < n; k++)
        for (size_t j = 0; j < n; j++)
            y[k] += x[j] * std::polar(1.0, sign * 2.0 * M_PI * double(j * k % n) / double(n));
    return y;
}

// Transforms of length 5 taken from every second element of rows 7 apart.
TEST_F(CufftStandIn, AdvancedLayoutMatchesDirectTransform) {
    // A row spans (5 - 1) * 2 + 1 = 9 elements and rows start 11 apart, so two unused elements
    // separate them. The last row ends at index 22 + 8 = 30, inside the 33 allocated.
    const int n = 5, batch = 3, stride = 2, dist = 11;
    // The filler -9 occurs nowhere in the input rows, so it marks the gaps.
    std::vector<float2> host(size_t(dist * batch), float2{-9.f, -9.f});
    // Row b holds (i + b, 1): b = 1, i = 3 lands at index 17 with the value (4, 1). Adding b makes
    // the rows differ, with first outputs 10, 15 and 20 in the real part, so a mixed-up batch
    // shows.
    for (int b = 0; b < batch; b++)
        for (int i = 0; i < n; i++) host[size_t(b * dist + i * stride)] = float2{float(i + b), 1.f};
    float2 *data = deviceCopy(host);
    // The embeddings must be non-null for the stride and distance to count; with null ones cuFFT
    // assumes packed data.
    int sizes[1] = {n}, embed[1] = {n};
    cufftHandle plan = 0;
    ASSERT_EQ(
        cufftPlanMany(&plan, 1, sizes, embed, stride, dist, embed, stride, dist, CUFFT_C2C, batch),
        CUFFT_SUCCESS);
    ASSERT_EQ(cufftExecC2C(plan, data, data, CUFFT_FORWARD), CUFFT_SUCCESS);
    const std::vector<float2> got = hostCopy(data, host.size());
    for (int b = 0; b < batch; b++) {
        std::vector<cd> x(n);
        for (int i = 0; i < n; i++) x[size_t(i)] = cd(i + b, 1);
        const std::vector<cd> y = dft(x, -1);
        for (int i = 0; i < n; i++) {
            EXPECT_NEAR(got[size_t(b * dist + i * stride)].x, y[size_t(i)].real(), 1e-4);
            EXPECT_NEAR(got[size_t(b * dist + i * stride)].y, y[size_t(i)].imag(), 1e-4);
        }
        // Elements between the strided ones are not touched.
        EXPECT_EQ(got[size_t(b * dist + 1)].x, -9.f);
    }
    EXPECT_EQ(cufftDestroy(plan), CUFFT_SUCCESS);
    cudaFree(data);
}

// One plan run on data at FFTW's vector alignment, then on data one complex
// element further (not at it), then aligned again: each gives the transform.
TEST_F(CufftStandIn, OnePlanServesAlignedAndUnalignedData) {
    const int n = 64;
    // One element more than the transform length, so that a run starting at offset 1 still has 64
    // elements.
    std::vector<float2> host(size_t(n + 1));
    // The periods 7 and 3 make the window at offset 1 differ from the one at offset 0, so reading
    // from the wrong start gives a wrong spectrum.
    for (int i = 0; i <= n; i++) host[size_t(i)] = float2{float(i % 7), float(i % 3) - 1.f};
    float2 *data = deviceCopy(host);
    cufftHandle plan = 0;
    int sizes[1] = {n};
    ASSERT_EQ(cufftPlanMany(&plan, 1, sizes, nullptr, 1, n, nullptr, 1, n, CUFFT_C2C, 1),
              CUFFT_SUCCESS);
    // Offset 1 moves the pointer by 8 bytes, which breaks 16-byte alignment. The repeated 0 checks
    // that the unaligned run leaves the plan usable for aligned data.
    for (int offset : {0, 1, 0}) {
        // The transform runs in place, so the previous pass has overwritten the input and it must
        // be loaded again.
        ASSERT_EQ(
            cudaMemcpy(data, host.data(), host.size() * sizeof(float2), cudaMemcpyHostToDevice),
            cudaSuccess);
        ASSERT_EQ(cufftExecC2C(plan, data + offset, data + offset, CUFFT_FORWARD), CUFFT_SUCCESS);
        const std::vector<float2> got = hostCopy(data + offset, size_t(n));
        std::vector<cd> x(n);
        for (int i = 0; i < n; i++)
            x[size_t(i)] = cd(host[size_t(i + offset)].x, host[size_t(i + offset)].y);
        const std::vector<cd> y = dft(x, -1);
        for (int i = 0; i < n; i++) {
            // The largest output is the real part at i = 0, 189 for offset 0, where neighbouring
            // floats lie about 1.5e-5 apart; the tolerance leaves room for rounding above that.
            EXPECT_NEAR(got[size_t(i)].x, y[size_t(i)].real(), 1e-3) << offset << " " << i;
            EXPECT_NEAR(got[size_t(i)].y, y[size_t(i)].imag(), 1e-3) << offset << " " << i;
        }
    }
    EXPECT_EQ(cufftDestroy(plan), CUFFT_SUCCESS);
    cudaFree(data);
}

// Measured planning times its candidates on arrays of its own, so the data
// of the first execution are transformed, not overwritten; the wisdom it
// gathers is kept in the folder set, one file per precision.
TEST_F(CufftStandIn, MeasuredPlansLeaveTheDataAndKeepTheirWisdom) {
    // A writable array, since mkdtemp replaces the X characters in place.
    char folder[] = "/tmp/cufft_wisdom_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    // The test does not create this subfolder, so finding the file in it later also shows that the
    // library made it.
    const std::string store = std::string(folder) + "/store";
    // Both variables are set before the plan is made and removed at the end, so that later tests
    // in the process plan without them.
    setenv("QL_CUDAHOST_FFT_PLANNING", "measure", 1);
    setenv("QL_CUDAHOST_FFT_WISDOM", store.c_str(), 1);
    const int n = 64;
    std::vector<float2> host(size_t(n + 1));
    for (int i = 0; i <= n; i++) host[size_t(i)] = float2{float(i % 7), float(i % 3) - 1.f};
    float2 *data = deviceCopy(host);
    float2 *other = deviceCopy(host);
    cufftHandle plan = 0;
    int sizes[1] = {n};
    ASSERT_EQ(cufftPlanMany(&plan, 1, sizes, nullptr, 1, n, nullptr, 1, n, CUFFT_C2C, 1),
              CUFFT_SUCCESS);
    struct Case {
        int offset;
        bool inPlace;
    };
    // Aligned in place, shifted in place, then out of place: the same plan meets a new combination
    // of alignment and placement each time.
    for (const Case c : {Case{0, true}, Case{1, true}, Case{0, false}}) {
        ASSERT_EQ(
            cudaMemcpy(data, host.data(), host.size() * sizeof(float2), cudaMemcpyHostToDevice),
            cudaSuccess);
        float2 *out = c.inPlace ? data + c.offset : other;
        ASSERT_EQ(cufftExecC2C(plan, data + c.offset, out, CUFFT_FORWARD), CUFFT_SUCCESS);
        const std::vector<float2> got = hostCopy(out, size_t(n));
        std::vector<cd> x(n);
        for (int i = 0; i < n; i++)
            x[size_t(i)] = cd(host[size_t(i + c.offset)].x, host[size_t(i + c.offset)].y);
        const std::vector<cd> y = dft(x, -1);
        for (int i = 0; i < n; i++) {
            EXPECT_NEAR(got[size_t(i)].x, y[size_t(i)].real(), 1e-3) << c.offset << " " << i;
            EXPECT_NEAR(got[size_t(i)].y, y[size_t(i)].imag(), 1e-3) << c.offset << " " << i;
        }
    }
    EXPECT_EQ(cufftDestroy(plan), CUFFT_SUCCESS);
    cudaFree(data);
    cudaFree(other);
    unsetenv("QL_CUDAHOST_FFT_PLANNING");
    unsetenv("QL_CUDAHOST_FFT_WISDOM");
    const std::string file = store + "/wisdom-f32";
    // A missing file gives an empty text, so the search below fails and reports the path.
    std::ifstream kept(file);
    const std::string text((std::istreambuf_iterator<char>(kept)),
                           std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("fftw"), std::string::npos) << file;
    // rmdir removes empty folders only, hence the order: file, inner folder, outer folder.
    std::remove(file.c_str());
    rmdir(store.c_str());
    rmdir(folder);
}

// A real-to-complex then complex-to-real round trip in double of a 6 x 4
// array gives 24 times the input.
TEST_F(CufftStandIn, RealRoundTripScalesByTheLength) {
    const int rows = 4, cols = 6;  // sizes slowest first: (rows, cols)
    std::vector<double> x(size_t(rows * cols));
    for (size_t i = 0; i < x.size(); i++) x[i] = std::sin(double(i));
    double *real = deviceCopy(x);
    double2 *spectrum = nullptr;
    // A real transform stores cols / 2 + 1 = 4 of the 6 columns, the others being conjugates, so 4
    // * 4 elements of 16 bytes make 256 bytes.
    ASSERT_EQ(cudaMalloc(reinterpret_cast<void **>(&spectrum), rows * (cols / 2 + 1) * 16),
              cudaSuccess);
    int n[2] = {rows, cols}, rEmbed[2] = {rows, cols}, cEmbed[2] = {rows, cols / 2 + 1};
    cufftHandle forward = 0, inverse = 0;
    ASSERT_EQ(cufftPlanMany(&forward, 2, n, rEmbed, 1, rows * cols, cEmbed, 1,
                            rows * (cols / 2 + 1), CUFFT_D2Z, 1),
              CUFFT_SUCCESS);
    // The first layout describes the input, so the embeddings and distances swap places against
    // the forward plan.
    ASSERT_EQ(cufftPlanMany(&inverse, 2, n, cEmbed, 1, rows * (cols / 2 + 1), rEmbed, 1,
                            rows * cols, CUFFT_Z2D, 1),
              CUFFT_SUCCESS);
    ASSERT_EQ(cufftExecD2Z(forward, real, spectrum), CUFFT_SUCCESS);
    ASSERT_EQ(cufftExecZ2D(inverse, spectrum, real), CUFFT_SUCCESS);
    const std::vector<double> back = hostCopy(real, x.size());
    // Neither direction scales, so the factor is 4 * 6 = 24. The comparison uses the host copy
    // because the inverse wrote over the device input.
    for (size_t i = 0; i < x.size(); i++) EXPECT_NEAR(back[i], 24 * x[i], 1e-9);
    cufftDestroy(forward);
    cufftDestroy(inverse);
    cudaFree(real);
    cudaFree(spectrum);
}

TEST_F(CufftStandIn, StatusCodes) {
    int n[1] = {8}, zero[1] = {0};
    cufftHandle plan = 0;
    EXPECT_EQ(cufftPlanMany(&plan, 1, zero, nullptr, 1, 0, nullptr, 1, 0, CUFFT_C2C, 1),
              CUFFT_INVALID_SIZE);
    // Rank 4 exceeds the three dimensions cuFFT supports. `n` has a single element, so the rank
    // must be refused before the sizes are read.
    EXPECT_EQ(cufftPlanMany(&plan, 4, n, nullptr, 1, 0, nullptr, 1, 0, CUFFT_C2C, 1),
              CUFFT_INVALID_SIZE);
    EXPECT_EQ(cufftPlanMany(&plan, 1, n, nullptr, 1, 0, nullptr, 1, 0, CUFFT_C2C, 0),
              CUFFT_INVALID_SIZE);
    EXPECT_EQ(cufftPlanMany(&plan, 1, n, nullptr, 1, 0, nullptr, 1, 0, cufftType(7), 1),
              CUFFT_INVALID_TYPE);
    EXPECT_EQ(cufftSetStream(12345, nullptr), CUFFT_INVALID_PLAN);
    EXPECT_EQ(cufftDestroy(12345), CUFFT_INVALID_PLAN);

    // The armed failure serves one call: the next plan returns this code, and the same call
    // repeated below succeeds.
    cudahost::fft::failNextPlan(CUFFT_ALLOC_FAILED);
    // Read before the failing call, so that equality afterwards shows a failed plan is not
    // counted.
    const long made = cudahost::fft::plansMade();
    EXPECT_EQ(cufftPlanMany(&plan, 1, n, nullptr, 1, 0, nullptr, 1, 0, CUFFT_C2C, 1),
              CUFFT_ALLOC_FAILED);
    EXPECT_EQ(cudahost::fft::plansMade(), made);
    ASSERT_EQ(cufftPlanMany(&plan, 1, n, nullptr, 1, 0, nullptr, 1, 0, CUFFT_C2C, 1),
              CUFFT_SUCCESS);
    float2 *data = deviceCopy(std::vector<float2>(8));
    // A plan of one type refuses the executions of another.
    EXPECT_EQ(cufftExecZ2Z(plan, reinterpret_cast<double2 *>(data),
                           reinterpret_cast<double2 *>(data), CUFFT_FORWARD),
              CUFFT_INVALID_VALUE);
    // A direction must be CUFFT_FORWARD (-1) or CUFFT_INVERSE (1); 0 is neither.
    EXPECT_EQ(cufftExecC2C(plan, data, data, 0), CUFFT_INVALID_VALUE);
    // Host memory, and device memory too small for the layout, fault.
    std::vector<float2> host(8);
    EXPECT_EQ(cufftExecC2C(plan, host.data(), host.data(), CUFFT_FORWARD), CUFFT_EXEC_FAILED);
    // Clears the recorded error so that it does not carry into the next check.
    cudaGetLastError();
    cudahost::configure(cudahost::PlatformConfig{});
    // Seven elements for a transform of eight: 56 bytes where the layout needs 64. The plan made
    // before the reset above is still expected to be known, as the failure is one of execution and
    // not of an invalid plan.
    float2 *small = deviceCopy(std::vector<float2>(7));
    EXPECT_EQ(cufftExecC2C(plan, small, small, CUFFT_FORWARD), CUFFT_EXEC_FAILED);
    cudaGetLastError();
    cufftDestroy(plan);
}

// In the asynchronous mode the transform waits in its stream until a
// synchronisation, and runs after the copy queued before it.
TEST_F(CufftStandIn, RunsInStreamOrder) {
    cudahost::PlatformConfig config;
    config.execution.asynchronous = true;
    cudahost::configure(config);
    cudaStream_t stream = nullptr;
    ASSERT_EQ(cudaStreamCreate(&stream), cudaSuccess);
    float2 *data = nullptr;
    ASSERT_EQ(cudaMalloc(reinterpret_cast<void **>(&data), 4 * sizeof(float2)), cudaSuccess);
    // The source of the asynchronous copy has to outlive it, and this vector lives past the
    // synchronisation below.
    const std::vector<float2> ones(4, float2{1.f, 0.f});
    ASSERT_EQ(
        cudaMemcpyAsync(data, ones.data(), 4 * sizeof(float2), cudaMemcpyHostToDevice, stream),
        cudaSuccess);
    int n[1] = {4};
    cufftHandle plan = 0;
    ASSERT_EQ(cufftPlanMany(&plan, 1, n, n, 1, 4, n, 1, 4, CUFFT_C2C, 1), CUFFT_SUCCESS);
    // Binding the plan to the stream places its execution behind the copy queued there.
    ASSERT_EQ(cufftSetStream(plan, stream), CUFFT_SUCCESS);
    ASSERT_EQ(cufftExecC2C(plan, data, data, CUFFT_FORWARD), CUFFT_SUCCESS);
    // Destroying the plan does not cancel its queued work.
    ASSERT_EQ(cufftDestroy(plan), CUFFT_SUCCESS);
    // Needed before hostCopy, which does not wait for this stream.
    ASSERT_EQ(cudaStreamSynchronize(stream), cudaSuccess);
    const std::vector<float2> got = hostCopy(data, 4);
    // Four ones transform to (4, 0, 0, 0), a result that depends on the copy having run before the
    // transform.
    EXPECT_FLOAT_EQ(got[0].x, 4.f);
    for (int i = 1; i < 4; i++)
        EXPECT_NEAR(std::abs(cd(got[size_t(i)].x, got[size_t(i)].y)), 0, 1e-6);
    cudaFree(data);
    cudaStreamDestroy(stream);
}

}  // namespace
