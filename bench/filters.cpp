// Window filters of a 2048 x 2048 f32 image through the library's entry
// points, next to a direct host loop over the same data in the same run
// (counter `library_per_host`): the 3 x 3 and 9 x 9 median (mirrored
// border) and the 5 x 5 dilation by a mask of ones. Beside qlopencl the
// dilation is also measured against a hand-written OpenCL kernel on the
// library's own queue (counter `library_per_handwritten`; at most 1.25 is the
// goal).
#include <quelor.h>
#include "bench_util.hpp"

#include <benchmark/benchmark.h>

#ifdef QL_BUILD_OPENCL_BACKEND
#include <CL/cl.h>
#include <ql/opencl.h>
#endif

#include <algorithm>
#include <vector>

namespace {

using qlbench::check;
using qlbench::Clock;

// Must stay a multiple of 16, because HandWritten::run splits this range into 16 x 16 work-groups.
// imageValues also writes the row length out as 2048 instead of using this constant.
constexpr dim_t kSide = 2048;

// Whole numbers from 0 to 250, which a float holds exactly. The i / 2048 term adds the row number,
// so row 0 starts at 0 and row 1 at (2048 * 37 + 1) % 251 = 226.
std::vector<float> imageValues() {
    std::vector<float> v(static_cast<size_t>(kSide * kSide));
    for (size_t i = 0; i < v.size(); i++) v[i] = static_cast<float>((i * 37 + i / 2048) % 251);
    return v;
}

// Repeats the edge pixel for positions outside the image: -2 gives 0 and 2049 gives 2047.
dim_t clampTo(dim_t v) { return std::min(std::max(v, dim_t(0)), kSide - 1); }

// Reflects about the edge pixel without repeating it: -1 gives 1, and 2048 gives 2 * 2047 - 2048 =
// 2046. One reflection is enough while the window reaches less than kSide past the edge; the final
// clamp only matters beyond that.
dim_t mirror(dim_t v) {
    if (v < 0) v = -v;
    if (v >= kSide) v = 2 * (kSide - 1) - v;
    return clampTo(v);
}

// Expects an odd w, so that the window has a centre and a single middle value.
void hostMedian(const std::vector<float> &in, std::vector<float> &out, int w) {
    const int h = w / 2;
    std::vector<float> win(size_t(w * w));
    for (dim_t y = 0; y < kSide; ++y)
        for (dim_t x = 0; x < kSide; ++x) {
            // The window is gathered afresh for each pixel, since nth_element below leaves it
            // reordered.
            size_t n = 0;
            for (int j = -h; j <= h; ++j) {
                const float *row = &in[size_t(mirror(y + j) * kSide)];
                for (int i = -h; i <= h; ++i) win[n++] = row[mirror(x + i)];
            }
            // A partial selection is enough: only the middle element has to be in its sorted
            // place, index 4 of 9 for w = 3 and index 40 of 81 for w = 9.
            std::nth_element(win.begin(), win.begin() + (w * w) / 2, win.end());
            out[size_t(x + y * kSide)] = win[size_t((w * w) / 2)];
        }
}

// Takes no mask: every position of the w x w window counts, which equals dilation by the mask of
// ones used here.
void hostDilate(const std::vector<float> &in, std::vector<float> &out, int w) {
    const int h = w / 2;
    for (dim_t y = 0; y < kSide; ++y)
        for (dim_t x = 0; x < kSide; ++x) {
            float acc = in[size_t(x + y * kSide)];
            for (int j = -h; j <= h; ++j) {
                const float *row = &in[size_t(clampTo(y + j) * kSide)];
                for (int i = -h; i <= h; ++i) acc = std::max(acc, row[clampTo(x + i)]);
            }
            out[size_t(x + y * kSide)] = acc;
        }
}

#ifdef QL_BUILD_OPENCL_BACKEND
// A plain dilation kernel as a user would write it: one work-item per
// output, the mask in constant memory, the image read from global memory
// with clamped positions.
const char *kHandWritten = R"(
__kernel void dilate(__global float *out, __global const float *in, __constant float *mask,
                     int n, int w) {
    const int x = get_global_id(0), y = get_global_id(1);
    if (x >= n || y >= n) return;
    const int h = w / 2;
    float acc = in[x + n * y];
    for (int j = 0; j < w; j++) {
        const int sy = clamp(y + j - h, 0, n - 1);
        for (int i = 0; i < w; i++) {
            const int sx = clamp(x + i - h, 0, n - 1);
            if (mask[i + w * j] != 0) acc = fmax(acc, in[sx + n * sy]);
        }
    }
    out[x + n * y] = acc;
}
)";

// Owns the program and kernel built from kHandWritten, and runs them on the queue obtained from
// the library. The destructor releases just these two objects, not the context or queue.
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
        kernel_ = clCreateKernel(program_, "dilate", &err);
        // err holds the result of clCreateKernel here. That call also fails when the program has
        // no successfully built executable, so a failed build shows up as ok() being false.
        ok_ = err == CL_SUCCESS;
    }
    ~HandWritten() {
        if (kernel_) clReleaseKernel(kernel_);
        if (program_) clReleaseProgram(program_);
    }
    bool ok() const { return ok_; }
    void run(cl_mem out, cl_mem in, cl_mem mask, int w) {
        const int n = int(kSide);
        // The argument indices follow the kernel's parameter order: out, in, mask, n, w.
        clSetKernelArg(kernel_, 0, sizeof(cl_mem), &out);
        clSetKernelArg(kernel_, 1, sizeof(cl_mem), &in);
        clSetKernelArg(kernel_, 2, sizeof(cl_mem), &mask);
        clSetKernelArg(kernel_, 3, sizeof(int), &n);
        clSetKernelArg(kernel_, 4, sizeof(int), &w);
        const size_t global[2] = {size_t(kSide), size_t(kSide)}, local[2] = {16, 16};
        clEnqueueNDRangeKernel(queue_, kernel_, 2, nullptr, global, local, 0, nullptr, nullptr);
        // Enqueueing returns before the kernel has run; waiting here makes the caller's clock
        // cover the whole execution.
        clFinish(queue_);
    }

  private:
    cl_context context_ = nullptr;
    cl_command_queue queue_ = nullptr;
    cl_program program_ = nullptr;
    cl_kernel kernel_ = nullptr;
    bool ok_ = false;
};

// On this backend the device pointer is itself the cl_mem handle, hence the cast of the value.
// AgainstReferences pairs each call with ql_unlock_array before releasing the array.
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

enum class Filter { Median3, Median9, Dilate5 };

// Times the library's filter and the host loop in turn on the same image, and for dilation on
// OpenCL the hand-written kernel too. Only the library's time is reported as the iteration time;
// the others appear through the ratio counters.
void AgainstReferences(benchmark::State &state, Filter which) {
    const std::vector<float> image = imageValues();
    const int w = which == Filter::Median3 ? 3 : which == Filter::Median9 ? 9 : 5;
    const std::vector<float> ones(size_t(w * w), 1.f);
    ql_array in = deviceArray(image, kSide, kSide);
    ql_array mask = deviceArray(ones, w, w);
    ql_array out = nullptr;
    // Frees the previous result first, so one output is alive at a time and the last one is left
    // for the release at the end. The sync keeps pending work from slipping out of the timed span.
    auto library = [&] {
        if (out) ql_release_array(out);
        out = nullptr;
        check(which == Filter::Dilate5 ? ql_dilate(&out, in, mask)
                                       : ql_medfilt(&out, in, w, w, QL_PAD_SYM),
              state);
        check(ql_sync(-1), state);
    };
    library();  // programs built, buffers in the cache
    std::vector<float> hostOut(image.size());
    auto host = [&] {
        if (which == Filter::Dilate5)
            hostDilate(image, hostOut, w);
        else
            hostMedian(image, hostOut, w);
        benchmark::DoNotOptimize(hostOut.data());
    };
#ifdef QL_BUILD_OPENCL_BACKEND
    HandWritten hand;
    if (!hand.ok()) state.SkipWithError("the hand-written kernel did not build");
    // Keeps the arrays behind the raw cl_mem handles alive until the loop is over.
    std::vector<ql_array> held;
    auto devicePointer = [&](const std::vector<float> &v, dim_t n) {
        held.push_back(deviceArray(v, n, 1));
        return deviceMemory(held.back());
    };
    const bool withHand = which == Filter::Dilate5;
    const cl_mem inMem = withHand ? devicePointer(image, kSide * kSide) : nullptr;
    // The image serves only to give the output buffer its size; the kernel overwrites every
    // element.
    const cl_mem outMem = withHand ? devicePointer(image, kSide * kSide) : nullptr;
    const cl_mem maskMem = withHand ? devicePointer(ones, dim_t(ones.size())) : nullptr;
    // An untimed first run, matching the library's warm-up call above.
    if (withHand) hand.run(outMem, inMem, maskMem, w);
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
        if (withHand) {
            // Has its own start time, so this run counts in neither the library's nor the host's
            // total.
            Clock::time_point d = Clock::now();
            hand.run(outMem, inMem, maskMem, w);
            handTotal += qlbench::seconds(d, Clock::now());
        }
#endif
        state.SetIterationTime(qlbench::seconds(a, b));
    }
    // A ratio of sums, not a mean of ratios: library times of 10 and 30 ms against host times of
    // 400 and 400 ms give 40 / 800 = 0.05.
    state.counters["library_per_host"] = libraryTotal / hostTotal;
#ifdef QL_BUILD_OPENCL_BACKEND
    if (withHand) state.counters["library_per_handwritten"] = libraryTotal / handTotal;
    for (ql_array arr : held) {
        ql_unlock_array(arr);
        ql_release_array(arr);
    }
#endif
    ql_release_array(out);
    ql_release_array(mask);
    ql_release_array(in);
}

BENCHMARK_CAPTURE(AgainstReferences, median_3x3_f32_2048, Filter::Median3)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(2);
// The host loop gathers 2048 * 2048 * 81, about 340 million, samples per iteration. That adds to
// the run's length but not to the reported time.
BENCHMARK_CAPTURE(AgainstReferences, median_9x9_f32_2048, Filter::Median9)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);
BENCHMARK_CAPTURE(AgainstReferences, dilate_5x5_f32_2048, Filter::Dilate5)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
