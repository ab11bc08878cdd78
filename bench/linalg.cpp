// Matrix product and factorizations through the library next to the host
// libraries called directly, both timed in each iteration of one run: a
// 2048 x 2048 f32 product against cblas_sgemm, and the LU, QR and Cholesky
// factorizations of a 2048 x 2048 f64 matrix against LAPACKE. The counter
// `per_reference` is the library's time over the reference's (1.0: no cost
// of its own). A library without the routines (ql_is_lapack_available
// false) skips. Built once per backend library. Beside qlopencl two more:
// a 1024 x 1024 f32 product against CLBlast called directly on the
// library's own queue (at most 1.1 is the goal), and the LU and QR
// factorizations of a 2048 x 2048 f32 matrix against LAPACKE, the QR also
// with Q and R formed.
#include <quelor.h>
#include "bench_util.hpp"

#include <benchmark/benchmark.h>

#include <cblas.h>
#include <lapacke.h>

#ifdef QL_BUILD_OPENCL_BACKEND
#include <clblast_c.h>
#include <ql/opencl.h>
#endif

#include <cstring>
#include <random>
#include <vector>

namespace {

// Runs a library call and its counterpart back to back on the same seeded input, so that a slow
// phase of the machine tends to weigh on both. Each benchmark returns early if available says no,
// then sums two spans per iteration: t0 to t1 for the library, t1 to t2 for the reference. Only
// the library's span goes to SetIterationTime, which is why the registrations need UseManualTime;
// report turns the two sums into counters after the loop. Where work is queued, a sync or clFinish
// comes before the clock is read, or its cost would fall into the other side's span.
constexpr int kSide = 2048;

using qlbench::check;
using qlbench::Clock;

// The draws are made in double and then cast, so one seed gives the f32 and f64 matrices the same
// values up to rounding. The generator is seeded afresh on each call, which makes the input repeat
// from run to run.
template <typename T>
std::vector<T> randomMatrix(unsigned seed, int side = kSide) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> d(-1.0, 1.0);
    std::vector<T> m(size_t(side) * side);
    for (T &v : m) v = T(d(gen));
    return m;
}

// SkipWithError only marks the run as skipped and does not leave the benchmark function, so the
// caller has to return when this gives false. A query that fails without writing its result also
// counts as no, since yes starts as false.
bool available(benchmark::State &state) {
    bool yes = false;
    check(ql_is_lapack_available(&yes), state);
    if (!yes) state.SkipWithError("this library has no linear algebra routines yet");
    return yes;
}

// Reports the two totals and their ratio.
void report(benchmark::State &state, double library, double reference) {
    // The sums cover the whole loop, so this must run after it, when state.iterations() is the
    // final count.
    state.counters["library_s"] = library / double(state.iterations());
    state.counters["reference_s"] = reference / double(state.iterations());
    // The iteration count cancels out here. Totals of 3.0 s and 2.5 s give 1.2, that is, the
    // library took 20 percent longer.
    state.counters["per_reference"] = library / reference;
}

void MatmulF32(benchmark::State &state) {
    if (!available(state)) return;
    const std::vector<float> a = randomMatrix<float>(1), b = randomMatrix<float>(2);
    std::vector<float> c(a.size());
    const dim_t dims[2] = {kSide, kSide};
    ql_array ha = nullptr, hb = nullptr;
    check(ql_create_array(&ha, a.data(), 2, dims, f32), state);
    check(ql_create_array(&hb, b.data(), 2, dims, f32), state);
    double library = 0, reference = 0;
    for (auto _ : state) {
        ql_array out = nullptr;
        Clock::time_point t0 = Clock::now();
        check(ql_matmul(&out, ha, hb, QL_MAT_NONE, QL_MAT_NONE), state);
        // The product may still be queued when ql_matmul returns; without this wait t1 could be
        // read before the work is done.
        check(ql_sync(-1), state);
        Clock::time_point t1 = Clock::now();
        // Both sides take the same column-major data, with the side as leading dimension. A beta
        // of 0 means the old contents of c do not enter the result, so c can be reused without
        // clearing it.
        cblas_sgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, kSide, kSide, kSide, 1.0f, a.data(),
                    kSide, b.data(), kSide, 0.0f, c.data(), kSide);
        Clock::time_point t2 = Clock::now();
        library += qlbench::seconds(t0, t1);
        reference += qlbench::seconds(t1, t2);
        state.SetIterationTime(qlbench::seconds(t0, t1));
        // Released after the last clock reading, so that freeing the result counts for neither
        // side.
        ql_release_array(out);
    }
    report(state, library, reference);
    ql_release_array(ha);
    ql_release_array(hb);
}

// QrFactors: Q and R formed (ql_qr), against ?geqrf followed by ?orgqr.
enum class Factorization { LU, QR, Cholesky, QrFactors };

void FactorF64(benchmark::State &state) {
    if (!available(state)) return;
    // The benchmark argument is the enumerator's position: 0 is LU, 1 QR, 2 Cholesky and 3
    // QrFactors. Reordering the enumeration would silently change what the registered arguments
    // run.
    const Factorization kind = static_cast<Factorization>(state.range(0));
    std::vector<double> a = randomMatrix<double>(3);
    // The random values lie in -1 to 1, so the 2047 others in a row add up to at most 2047 in
    // magnitude, while the diagonal is at least 4096 - 1 = 4095. That dominance makes the
    // symmetric matrix described by one triangle positive definite; dpotrf with 'U' reads only the
    // upper triangle, so a itself need not be symmetric.
    if (kind == Factorization::Cholesky)
        for (int i = 0; i < kSide; ++i) a[size_t(i) * kSide + i] += 2.0 * kSide;  // definite
    const dim_t dims[2] = {kSide, kSide};
    ql_array ha = nullptr;
    check(ql_create_array(&ha, a.data(), 2, dims, f64), state);
    std::vector<double> work(a.size()), tau(kSide);
    std::vector<lapack_int> ipiv(kSide);
    double library = 0, reference = 0;
    for (auto _ : state) {
        // Both sides factor in place and destroy their input, so each iteration starts from fresh
        // copies of ha and a. The copy is evaluated and waited for before t0; otherwise its cost
        // could land in the library's time.
        ql_array copy = nullptr, extra = nullptr;
        check(ql_copy_array(&copy, ha), state);
        check(ql_eval(copy), state);
        check(ql_sync(-1), state);
        std::memcpy(work.data(), a.data(), a.size() * sizeof(double));
        int info = 0;
        Clock::time_point t0 = Clock::now();
        if (kind == Factorization::LU) check(ql_lu_inplace(&extra, copy, true), state);
        if (kind == Factorization::QR) check(ql_qr_inplace(&extra, copy), state);
        if (kind == Factorization::Cholesky) check(ql_cholesky_inplace(&info, copy, true), state);
        check(ql_sync(-1), state);
        Clock::time_point t1 = Clock::now();
        if (kind == Factorization::LU)
            LAPACKE_dgetrf(LAPACK_COL_MAJOR, kSide, kSide, work.data(), kSide, ipiv.data());
        if (kind == Factorization::QR)
            LAPACKE_dgeqrf(LAPACK_COL_MAJOR, kSide, kSide, work.data(), kSide, tau.data());
        if (kind == Factorization::Cholesky)
            LAPACKE_dpotrf(LAPACK_COL_MAJOR, 'U', kSide, work.data(), kSide);
        Clock::time_point t2 = Clock::now();
        library += qlbench::seconds(t0, t1);
        reference += qlbench::seconds(t1, t2);
        state.SetIterationTime(qlbench::seconds(t0, t1));
        // Cholesky produces no second array, so extra is still null in that case.
        if (extra) ql_release_array(extra);
        ql_release_array(copy);
    }
    report(state, library, reference);
    ql_release_array(ha);
}

#ifdef QL_BUILD_OPENCL_BACKEND
constexpr int kDeviceSide = 1024;

// A device buffer on the library's context, released at the end.
class DeviceBuffer {
    cl_mem mem_ = nullptr;

  public:
    DeviceBuffer(cl_context context, cl_command_queue queue, const std::vector<float> &host) {
        cl_int status = CL_SUCCESS;
        mem_ = clCreateBuffer(context, CL_MEM_READ_WRITE, host.size() * sizeof(float), nullptr,
                              &status);
        // The write is blocking (CL_TRUE), so the host vector has been read by the time the
        // constructor returns. If the buffer could not be created, nothing is written and the
        // destructor finds a null handle.
        if (status == CL_SUCCESS)
            clEnqueueWriteBuffer(queue, mem_, CL_TRUE, 0, host.size() * sizeof(float), host.data(),
                                 0, nullptr, nullptr);
    }
    ~DeviceBuffer() {
        if (mem_) clReleaseMemObject(mem_);
    }
    // The object owns one reference to its cl_mem; a copy would release that reference a second
    // time.
    DeviceBuffer(const DeviceBuffer &) = delete;
    DeviceBuffer &operator=(const DeviceBuffer &) = delete;
    cl_mem get() const { return mem_; }
};

void MatmulF32AgainstCLBlast(benchmark::State &state) {
    if (!available(state)) return;
    const int n = kDeviceSide;
    const std::vector<float> a = randomMatrix<float>(1, n), b = randomMatrix<float>(2, n);
    const dim_t dims[2] = {n, n};
    ql_array ha = nullptr, hb = nullptr;
    check(ql_create_array(&ha, a.data(), 2, dims, f32), state);
    check(ql_create_array(&hb, b.data(), 2, dims, f32), state);
    cl_context context = nullptr;
    cl_command_queue queue = nullptr;
    check(qlcl_get_context(&context, false), state);
    check(qlcl_get_queue(&queue, false), state);
    // dc is filled from a only to get a buffer of the right size: the product is computed with a
    // beta of 0, so its first contents do not matter.
    DeviceBuffer da(context, queue, a), db(context, queue, b), dc(context, queue, a);
    // Does what the library's side does with ql_matmul and ql_sync: enqueue the product, then wait
    // until the queue is empty. The event belongs to the caller and is released here; it stays
    // null if CLBlast returned before creating one.
    auto direct = [&] {
        cl_event event = nullptr;
        if (CLBlastSgemm(CLBlastLayoutColMajor, CLBlastTransposeNo, CLBlastTransposeNo, n, n, n,
                         1.0f, da.get(), 0, n, db.get(), 0, n, 0.0f, dc.get(), 0, n, &queue,
                         &event) != CLBlastSuccess)
            state.SkipWithError("CLBlast failed");
        clFinish(queue);
        if (event) clReleaseEvent(event);
    };
    // The first calls build CLBlast's kernels, which both sides then share.
    {
        ql_array warm = nullptr;
        check(ql_matmul(&warm, ha, hb, QL_MAT_NONE, QL_MAT_NONE), state);
        check(ql_sync(-1), state);
        ql_release_array(warm);
        direct();
    }
    double library = 0, reference = 0;
    for (auto _ : state) {
        ql_array out = nullptr;
        // Both sides use one queue, so each has to drain it before the next clock reading. Work
        // left over from the library's product would otherwise be waited for in direct() and be
        // charged to the reference.
        Clock::time_point t0 = Clock::now();
        check(ql_matmul(&out, ha, hb, QL_MAT_NONE, QL_MAT_NONE), state);
        check(ql_sync(-1), state);
        Clock::time_point t1 = Clock::now();
        direct();
        Clock::time_point t2 = Clock::now();
        library += qlbench::seconds(t0, t1);
        reference += qlbench::seconds(t1, t2);
        state.SetIterationTime(qlbench::seconds(t0, t1));
        ql_release_array(out);
    }
    report(state, library, reference);
    ql_release_array(ha);
    ql_release_array(hb);
}

void FactorF32(benchmark::State &state) {
    if (!available(state)) return;
    const Factorization kind = static_cast<Factorization>(state.range(0));
    const std::vector<float> a = randomMatrix<float>(4);
    const dim_t dims[2] = {kSide, kSide};
    ql_array ha = nullptr;
    check(ql_create_array(&ha, a.data(), 2, dims, f32), state);
    std::vector<float> work(a.size()), tau(kSide);
    std::vector<lapack_int> ipiv(kSide);
    double library = 0, reference = 0;
    for (auto _ : state) {
        ql_array copy = nullptr, extra = nullptr;
        check(ql_copy_array(&copy, ha), state);
        check(ql_eval(copy), state);
        check(ql_sync(-1), state);
        std::memcpy(work.data(), a.data(), a.size() * sizeof(float));
        Clock::time_point t0 = Clock::now();
        if (kind == Factorization::LU) check(ql_lu_inplace(&extra, copy, true), state);
        if (kind == Factorization::QR) check(ql_qr_inplace(&extra, copy), state);
        // These stay null except for QrFactors, where ql_qr fills both and puts its third output
        // in extra; the releases further down test each handle for that reason.
        ql_array q = nullptr, r = nullptr;
        if (kind == Factorization::QrFactors) check(ql_qr(&q, &r, &extra, copy), state);
        check(ql_sync(-1), state);
        Clock::time_point t1 = Clock::now();
        if (kind == Factorization::LU)
            LAPACKE_sgetrf(LAPACK_COL_MAJOR, kSide, kSide, work.data(), kSide, ipiv.data());
        // QrFactors needs this step too: sorgqr builds Q from the reflectors that sgeqrf leaves in
        // work and tau, and writes Q over work, so the order is fixed.
        if (kind == Factorization::QR || kind == Factorization::QrFactors)
            LAPACKE_sgeqrf(LAPACK_COL_MAJOR, kSide, kSide, work.data(), kSide, tau.data());
        if (kind == Factorization::QrFactors)
            LAPACKE_sorgqr(LAPACK_COL_MAJOR, kSide, kSide, kSide, work.data(), kSide, tau.data());
        Clock::time_point t2 = Clock::now();
        if (q) ql_release_array(q);
        if (r) ql_release_array(r);
        library += qlbench::seconds(t0, t1);
        reference += qlbench::seconds(t1, t2);
        state.SetIterationTime(qlbench::seconds(t0, t1));
        if (extra) ql_release_array(extra);
        ql_release_array(copy);
    }
    report(state, library, reference);
    ql_release_array(ha);
}

// With manual time the two seconds of MinTime are library time; the reference's share comes on top
// in elapsed time.
BENCHMARK(MatmulF32AgainstCLBlast)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);
// Argument 2 is left out because FactorF32 has no branch for Cholesky: it would time little more
// than a sync.
BENCHMARK(FactorF32)
    ->ArgName("lu0_qr1_factors3")
    ->Arg(0)
    ->Arg(1)
    ->Arg(3)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(2.0);
#endif

BENCHMARK(MatmulF32)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);
// DenseRange includes both ends, so this registers LU, QR and Cholesky, the kinds FactorF64 has
// branches for.
BENCHMARK(FactorF64)
    ->ArgName("lu0_qr1_cholesky2")
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
