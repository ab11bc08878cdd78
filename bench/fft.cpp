// A 2^22-point c64 transform and a 2048 x 2048 c32 two-dimensional transform
// through the library's in-place entry point, next to the plan library
// called directly on the same data in the same run (FFTW3 planned with
// FFTW_MEASURE beside qlcuda, whose host platform runs its transforms on
// FFTW3; clFFT on the library's own queue beside qlopencl). Plans are made before the timing, so
// both sides are measured with their plan cached. Built once per backend library; the counter
// `library_per_direct` is the library's time over the direct call's (at most 1.1 is the goal).
#include <quelor.h>
#include "bench_util.hpp"

#include <benchmark/benchmark.h>

#ifdef QL_BUILD_OPENCL_BACKEND
#include <clFFT.h>
#include <ql/opencl.h>
#else
#include <fftw3.h>
#endif

#include <complex>
#include <vector>

namespace {

using qlbench::check;
using qlbench::Clock;

struct Problem {
    int rank;
    dim_t d0, d1;
    bool isDouble;
};

// The direct call of the plan library on the same data, planned once.
class Direct {
  public:
#ifdef QL_BUILD_OPENCL_BACKEND
    Direct(const Problem &p, ql_array data) {
        cl_context context = nullptr;
        qlcl_get_context(&context, false);
        qlcl_get_queue(&queue_, false);
        clfftSetupData setup;
        clfftInitSetupData(&setup);
        clfftSetup(&setup);
        size_t lengths[2] = {size_t(p.d0), size_t(p.d1)};
        clfftCreateDefaultPlan(&plan_, context, p.rank == 1 ? CLFFT_1D : CLFFT_2D, lengths);
        clfftSetPlanPrecision(plan_, p.isDouble ? CLFFT_DOUBLE : CLFFT_SINGLE);
        clfftSetLayout(plan_, CLFFT_COMPLEX_INTERLEAVED, CLFFT_COMPLEX_INTERLEAVED);
        clfftSetResultLocation(plan_, CLFFT_INPLACE);
        clfftBakePlan(plan_, 1, &queue_, nullptr, nullptr);
        void *mem = nullptr;
        ql_get_device_ptr(&mem, data);
        buffer_ = static_cast<cl_mem>(mem);
    }
    ~Direct() { clfftDestroyPlan(&plan_); }
    void run() {
        clfftEnqueueTransform(plan_, CLFFT_FORWARD, 1, &queue_, 0, nullptr, nullptr, &buffer_,
                              nullptr, nullptr);
        clFinish(queue_);
    }

  private:
    clfftPlanHandle plan_ = 0;
    cl_command_queue queue_ = nullptr;
    cl_mem buffer_ = nullptr;
#else
    Direct(const Problem &p, ql_array) : p_(p), n_(size_t(p.d0 * p.d1)) {
        const int n[2] = {int(p.rank == 1 ? p.d0 : p.d1), int(p.d0)};
        // Planned by measurement, which overwrites the data: filled after.
        if (p.isDouble) {
            z_.resize(n_);
            auto *z = reinterpret_cast<fftw_complex *>(z_.data());
            zplan_ = fftw_plan_dft(p.rank, n, z, z, FFTW_FORWARD, FFTW_MEASURE);
            z_.assign(n_, std::complex<double>(1, 0));
        } else {
            c_.resize(n_);
            auto *c = reinterpret_cast<fftwf_complex *>(c_.data());
            cplan_ = fftwf_plan_dft(p.rank, n, c, c, FFTW_FORWARD, FFTW_MEASURE);
            c_.assign(n_, std::complex<float>(1, 0));
        }
    }
    ~Direct() {
        if (zplan_) fftw_destroy_plan(zplan_);
        if (cplan_) fftwf_destroy_plan(cplan_);
    }
    void run() {
        if (zplan_)
            fftw_execute(zplan_);
        else
            fftwf_execute(cplan_);
    }

  private:
    Problem p_;
    size_t n_;
    std::vector<std::complex<double>> z_;
    std::vector<std::complex<float>> c_;
    fftw_plan zplan_ = nullptr;
    fftwf_plan cplan_ = nullptr;
#endif
};

void FftAgainstDirect(benchmark::State &state, Problem p) {
    const dim_t dims[2] = {p.d0, p.d1};
    ql_array data = nullptr;
    check(ql_constant_complex(&data, 1.0, 0.0, p.rank, dims, p.isDouble ? c64 : c32), state);
    check(ql_eval(data), state);
    auto library = [&] {
        check(p.rank == 1 ? ql_fft_inplace(data, 1.0) : ql_fft2_inplace(data, 1.0), state);
        check(ql_sync(-1), state);
    };
    library();  // the plan is made and cached here
    // The direct call works on an array of its own.
    ql_array directData = nullptr;
    check(ql_constant_complex(&directData, 1.0, 0.0, p.rank, dims, p.isDouble ? c64 : c32), state);
    check(ql_eval(directData), state);
    Direct direct(p, directData);
    direct.run();
    double libraryTotal = 0, directTotal = 0;
    for (auto _ : state) {
        Clock::time_point a = Clock::now();
        library();
        Clock::time_point b = Clock::now();
        direct.run();
        Clock::time_point c = Clock::now();
        libraryTotal += qlbench::seconds(a, b);
        directTotal += qlbench::seconds(b, c);
        state.SetIterationTime(qlbench::seconds(a, b));
    }
    state.counters["library_per_direct"] = libraryTotal / directTotal;
    ql_release_array(data);
    ql_unlock_array(directData);
    ql_release_array(directData);
}

BENCHMARK_CAPTURE(FftAgainstDirect, c64_1d_4M, Problem{1, 1 << 22, 1, true})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(2.0);
BENCHMARK_CAPTURE(FftAgainstDirect, c32_2d_2048, Problem{2, 2048, 2048, false})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
