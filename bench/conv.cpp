// Spatial convolution of a 2048 x 2048 f32 image with 5 x 5 and 15 x 15
// filters and with a separable pair of 31 taps, through the library's
// entry points, next to a direct host loop over the same data in the same
// run (counter `library_per_host`) and, beside qlopencl, a hand-written
// OpenCL kernel of the same convolution on the library's own queue (counter
// `library_per_handwritten`; at most 1.25 is the goal). Every side computes
// the signal-sized result (QL_CONV_DEFAULT).
#include <quelor.h>
#include "bench_util.hpp"

#include <benchmark/benchmark.h>

#ifdef QL_BUILD_OPENCL_BACKEND
#include <CL/cl.h>
#include <ql/opencl.h>
#endif

#include <string>
#include <vector>

namespace {

using qlbench::check;
using qlbench::Clock;

constexpr dim_t kSide = 2048;

struct Problem {
    int f0, f1;      // filter extents (2-D) or tap counts of the pair
    bool separable;  // the column and row filters
};

std::vector<float> imageValues() {
    std::vector<float> v(size_t(kSide * kSide));
    for (size_t i = 0; i < v.size(); i++) v[i] = float((i * 7) % 13) - 6.0f;
    return v;
}

std::vector<float> tapValues(size_t n) {
    std::vector<float> v(n);
    for (size_t i = 0; i < n; i++) v[i] = 0.01f * float((i * 3) % 7) - 0.02f;
    return v;
}

// out(x, y) = sum over (i, j) of f(i, j) s(x + f0 / 2 - i, y + f1 / 2 - j).
void hostConvolve(const std::vector<float> &s, const std::vector<float> &f, int f0, int f1,
                  std::vector<float> &out) {
    const int c0 = f0 / 2, c1 = f1 / 2;
    const int n = int(kSide);
    for (int y = 0; y < n; y++)
        for (int x = 0; x < n; x++) {
            float acc = 0;
            for (int j = 0; j < f1; j++) {
                const int sy = y + c1 - j;
                if (sy < 0 || sy >= n) continue;
                for (int i = 0; i < f0; i++) {
                    const int sx = x + c0 - i;
                    if (sx < 0 || sx >= n) continue;
                    acc += f[size_t(i + f0 * j)] * s[size_t(sx + n * sy)];
                }
            }
            out[size_t(x + n * y)] = acc;
        }
}

// The two passes: along dimension 0 into tmp, then along dimension 1.
void hostSeparable(const std::vector<float> &s, const std::vector<float> &col,
                   const std::vector<float> &row, std::vector<float> &tmp,
                   std::vector<float> &out) {
    const int n = int(kSide), lc = int(col.size()), lr = int(row.size());
    for (int y = 0; y < n; y++)
        for (int x = 0; x < n; x++) {
            float acc = 0;
            for (int i = 0; i < lc; i++) {
                const int sx = x + lc / 2 - i;
                if (sx >= 0 && sx < n) acc += col[size_t(i)] * s[size_t(sx + n * y)];
            }
            tmp[size_t(x + n * y)] = acc;
        }
    for (int y = 0; y < n; y++)
        for (int x = 0; x < n; x++) {
            float acc = 0;
            for (int j = 0; j < lr; j++) {
                const int sy = y + lr / 2 - j;
                if (sy >= 0 && sy < n) acc += row[size_t(j)] * tmp[size_t(x + n * sy)];
            }
            out[size_t(x + n * y)] = acc;
        }
}

#ifdef QL_BUILD_OPENCL_BACKEND
// A plain convolution kernel as a user would write it: one work-item per
// output, the filter in constant memory, the signal read from global memory.
const char *kHandWritten = R"(
__kernel void conv2(__global float *out, __global const float *in, __constant float *f,
                    int n, int f0, int f1) {
    const int x = get_global_id(0), y = get_global_id(1);
    if (x >= n || y >= n) return;
    float acc = 0;
    for (int j = 0; j < f1; j++) {
        const int sy = y + f1 / 2 - j;
        if (sy < 0 || sy >= n) continue;
        for (int i = 0; i < f0; i++) {
            const int sx = x + f0 / 2 - i;
            if (sx >= 0 && sx < n) acc = fma(f[i + f0 * j], in[sx + n * sy], acc);
        }
    }
    out[x + n * y] = acc;
}

__kernel void pass(__global float *out, __global const float *in, __constant float *f, int n,
                   int len, int dim) {
    const int x = get_global_id(0), y = get_global_id(1);
    if (x >= n || y >= n) return;
    float acc = 0;
    for (int i = 0; i < len; i++) {
        const int sx = dim == 0 ? x + len / 2 - i : x, sy = dim == 0 ? y : y + len / 2 - i;
        if (sx >= 0 && sx < n && sy >= 0 && sy < n) acc = fma(f[i], in[sx + n * sy], acc);
    }
    out[x + n * y] = acc;
}
)";

class HandWritten {
  public:
    HandWritten() {
        qlcl_get_context(&context_, false);
        qlcl_get_queue(&queue_, false);
        cl_device_id device = nullptr;
        qlcl_get_device_id(&device);
        cl_int err = CL_SUCCESS;
        program_ = clCreateProgramWithSource(context_, 1, &kHandWritten, nullptr, &err);
        clBuildProgram(program_, 1, &device, "", nullptr, nullptr);
        kernel_ = clCreateKernel(program_, "conv2", &err);
        cl_int err2 = CL_SUCCESS;
        pass_ = clCreateKernel(program_, "pass", &err2);
        ok_ = err == CL_SUCCESS && err2 == CL_SUCCESS;
    }
    ~HandWritten() {
        if (kernel_) clReleaseKernel(kernel_);
        if (pass_) clReleaseKernel(pass_);
        if (program_) clReleaseProgram(program_);
    }
    bool ok() const { return ok_; }
    // out = in convolved with the f0 x f1 taps f; no wait.
    void run(cl_mem out, cl_mem in, cl_mem f, int f0, int f1) {
        const int n = int(kSide);
        clSetKernelArg(kernel_, 0, sizeof(cl_mem), &out);
        clSetKernelArg(kernel_, 1, sizeof(cl_mem), &in);
        clSetKernelArg(kernel_, 2, sizeof(cl_mem), &f);
        clSetKernelArg(kernel_, 3, sizeof(int), &n);
        clSetKernelArg(kernel_, 4, sizeof(int), &f0);
        clSetKernelArg(kernel_, 5, sizeof(int), &f1);
        const size_t global[2] = {size_t(kSide), size_t(kSide)}, local[2] = {16, 16};
        clEnqueueNDRangeKernel(queue_, kernel_, 2, nullptr, global, local, 0, nullptr, nullptr);
    }
    // One separable pass of len taps along dim; no wait.
    void runPass(cl_mem out, cl_mem in, cl_mem f, int len, int dim) {
        const int n = int(kSide);
        clSetKernelArg(pass_, 0, sizeof(cl_mem), &out);
        clSetKernelArg(pass_, 1, sizeof(cl_mem), &in);
        clSetKernelArg(pass_, 2, sizeof(cl_mem), &f);
        clSetKernelArg(pass_, 3, sizeof(int), &n);
        clSetKernelArg(pass_, 4, sizeof(int), &len);
        clSetKernelArg(pass_, 5, sizeof(int), &dim);
        const size_t global[2] = {size_t(kSide), size_t(kSide)}, local[2] = {16, 16};
        clEnqueueNDRangeKernel(queue_, pass_, 2, nullptr, global, local, 0, nullptr, nullptr);
    }
    void finish() { clFinish(queue_); }

  private:
    cl_context context_ = nullptr;
    cl_command_queue queue_ = nullptr;
    cl_program program_ = nullptr;
    cl_kernel kernel_ = nullptr;
    cl_kernel pass_ = nullptr;
    bool ok_ = false;
};

cl_mem deviceMemory(ql_array arr) {
    void *mem = nullptr;
    ql_get_device_ptr(&mem, arr);
    return static_cast<cl_mem>(mem);
}
#endif

ql_array deviceArray(const std::vector<float> &values, dim_t d0, dim_t d1) {
    const dim_t dims[2] = {d0, d1};
    ql_array arr = nullptr;
    ql_create_array(&arr, values.data(), 2, dims, f32);
    return arr;
}

void ConvolveAgainstReferences(benchmark::State &state, Problem p) {
    const std::vector<float> image = imageValues();
    const std::vector<float> taps = tapValues(size_t(p.separable ? p.f0 : p.f0 * p.f1));
    const std::vector<float> taps2 = tapValues(size_t(p.f1));
    ql_array signal = deviceArray(image, kSide, kSide);
    ql_array filter = p.separable ? deviceArray(taps, p.f0, 1) : deviceArray(taps, p.f0, p.f1);
    ql_array rowFilter = p.separable ? deviceArray(taps2, 1, p.f1) : nullptr;
    ql_array out = nullptr;
    auto library = [&] {
        if (out) ql_release_array(out);
        out = nullptr;
        check(p.separable ? ql_convolve2_sep(&out, filter, rowFilter, signal, QL_CONV_DEFAULT)
                          : ql_convolve2(&out, signal, filter, QL_CONV_DEFAULT, QL_CONV_SPATIAL),
              state);
        check(ql_sync(-1), state);
    };
    library();  // the program is built or the kernels loaded here
    std::vector<float> hostOut(image.size()), hostTmp(image.size());
    auto host = [&] {
        if (p.separable)
            hostSeparable(image, taps, taps2, hostTmp, hostOut);
        else
            hostConvolve(image, taps, p.f0, p.f1, hostOut);
    };
#ifdef QL_BUILD_OPENCL_BACKEND
    // The hand-written kernels: one direct 2-D kernel, or two passes.
    HandWritten hand;
    if (!hand.ok()) state.SkipWithError("the hand-written kernel did not build");
    std::vector<ql_array> held;
    auto devicePointer = [&](const std::vector<float> &v, dim_t n) {
        held.push_back(deviceArray(v, n, 1));
        return deviceMemory(held.back());
    };
    const cl_mem inMem = devicePointer(image, kSide * kSide);
    const cl_mem outMem = devicePointer(image, kSide * kSide);
    const cl_mem tmpMem = devicePointer(image, kSide * kSide);
    const cl_mem filterMem = devicePointer(taps, dim_t(taps.size()));
    const cl_mem rowMem = devicePointer(taps2, dim_t(taps2.size()));
    auto handWritten = [&] {
        if (p.separable) {
            hand.runPass(tmpMem, inMem, filterMem, p.f0, 0);
            hand.runPass(outMem, tmpMem, rowMem, p.f1, 1);
        } else {
            hand.run(outMem, inMem, filterMem, p.f0, p.f1);
        }
        hand.finish();
    };
    handWritten();
    double handTotal = 0;
#endif
    double libraryTotal = 0, hostTotal = 0;
    for (auto _ : state) {
        Clock::time_point a = Clock::now();
        library();
        Clock::time_point b = Clock::now();
        host();
        Clock::time_point c = Clock::now();
        libraryTotal += qlbench::seconds(a, b);
        hostTotal += qlbench::seconds(b, c);
#ifdef QL_BUILD_OPENCL_BACKEND
        Clock::time_point d = Clock::now();
        handWritten();
        handTotal += qlbench::seconds(d, Clock::now());
#endif
        state.SetIterationTime(qlbench::seconds(a, b));
    }
    state.counters["library_per_host"] = libraryTotal / hostTotal;
#ifdef QL_BUILD_OPENCL_BACKEND
    state.counters["library_per_handwritten"] = libraryTotal / handTotal;
    for (ql_array arr : held) {
        ql_unlock_array(arr);
        ql_release_array(arr);
    }
#endif
    ql_release_array(out);
    ql_release_array(signal);
    ql_release_array(filter);
    if (rowFilter) ql_release_array(rowFilter);
}

BENCHMARK_CAPTURE(ConvolveAgainstReferences, f32_2048_5x5, Problem{5, 5, false})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(ConvolveAgainstReferences, f32_2048_15x15, Problem{15, 15, false})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(2);
BENCHMARK_CAPTURE(ConvolveAgainstReferences, f32_2048_separable_31, Problem{31, 31, true})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
