// Loops that release all their buffers at the end of each pass, where the
// memory manager's cache of freed buffers decides what a pass costs:
//   one_size_loop       passes over a 2000 x 3000 x 3 f32 image: its upload
//                       and four element-wise results (about 360 MB of
//                       buffers), evaluated, waited for and released;
//   size_changing_loop  a video of 60 frames whose size changes every 10
//                       frames (720p, 1080p, 540p, 900p, 1440p, 1080p),
//                       each frame uploaded with two element-wise results;
//   new_sizes_loop      1000 passes, each at a size no pass of the process
//                       had before (multiples of 1 KiB up to 3.9 MiB, in a
//                       shuffled order): two uploads and three element-wise
//                       results, five buffers that no cached buffer fits,
//                       so that past the first passes every release frees
//                       cached buffers;
// and their references measured in the same run, the same results as plain
// host loops into vectors made once (host_one_size_loop,
// host_size_changing_loop, host_new_sizes_loop; the last runs before its
// library loop, so that the heap the library leaves does not weigh on it).
// Each library benchmark starts from an empty cache; its counter rss_mb is
// the process's resident memory after its last pass (a loop whose freed
// buffers are neither reused nor given back grows it pass after pass);
// new_sizes_loop's faults is the page faults of a pass and its peak_mb the
// most resident memory the process held. After the run the ratios library /
// host loop are printed. The cache's bound decides how much the new sizes
// free: QL_MAX_CACHED_MB=256 runs them with the default bound of a process
// in a container limited to 1 to 4 GiB of memory (the bound is all that the
// container's limit changes in the library).
// Built once per backend library.
#include <quelor.h>
#include "bench_util.hpp"
#include "ratio_reporter.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <random>

#include <sys/resource.h>
#include <unistd.h>

namespace {

using qlbench::check;

double residentMb() {
    long pages = 0, resident = 0;
    FILE *statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr) return 0;
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / 1e6;
}

// The most resident memory the process has held.
double peakResidentMb() {
    FILE *status = std::fopen("/proc/self/status", "r");
    if (status == nullptr) return 0;
    char line[128];
    double kb = 0;
    while (std::fgets(line, sizeof(line), status))
        if (std::sscanf(line, "VmHWM: %lf", &kb) == 1) break;
    std::fclose(status);
    return kb * 1024 / 1e6;
}

const dim_t kImage[3] = {2000, 3000, 3};
const dim_t kFrames[][3] = {{1280, 720, 3}, {1920, 1080, 3}, {960, 540, 3},
                            {1600, 900, 3}, {2560, 1440, 3}, {1920, 1080, 3}};
constexpr int kFramesPerSize = 10;

size_t elements(const dim_t (&dims)[3]) { return size_t(dims[0] * dims[1] * dims[2]); }

// Host data of the image, the largest of the sizes; every frame uploads its
// beginning.
const std::vector<float> &hostImage() {
    static const std::vector<float> image = [] {
        std::vector<float> v(elements(kImage));
        for (size_t i = 0; i < v.size(); ++i) v[i] = float(i % 251) * (1.f / 251.f) + 0.25f;
        return v;
    }();
    return image;
}

// One pass over an image of dims: its upload and `results` element-wise
// results of it (a + a, a * a, sqrt(a), a - a * a), evaluated, waited for
// and released. The host loop below computes the same.
void imagePass(const dim_t (&dims)[3], int results, benchmark::State &state) {
    ql_array a = nullptr, r[4] = {nullptr, nullptr, nullptr, nullptr};
    check(ql_create_array(&a, hostImage().data(), 3, dims, f32), state);
    check(ql_add(&r[0], a, a, false), state);
    check(ql_mul(&r[1], a, a, false), state);
    if (results > 2) check(ql_sqrt(&r[2], a), state);
    if (results > 3) check(ql_sub(&r[3], a, r[1], false), state);
    for (ql_array x : r)
        if (x) check(ql_eval(x), state);
    check(ql_sync(-1), state);
    ql_release_array(a);
    for (ql_array x : r)
        if (x) ql_release_array(x);
}

// The host's results of imagePass over n elements, into r (four vectors of
// at least n elements).
void hostPass(size_t n, int results, std::vector<float> (&r)[4]) {
    const float *a = hostImage().data();
    for (size_t i = 0; i < n; ++i) {
        r[0][i] = a[i] + a[i];
        r[1][i] = a[i] * a[i];
        if (results > 2) r[2][i] = std::sqrt(a[i]);
        if (results > 3) r[3][i] = a[i] - r[1][i];
    }
    benchmark::DoNotOptimize(r[0].data());
    benchmark::ClobberMemory();
}

void one_size_loop(benchmark::State &state) {
    check(ql_device_gc(), state);
    imagePass(kImage, 4, state);  // compiles the kernels outside the timing
    for (auto _ : state) imagePass(kImage, 4, state);
    state.counters["rss_mb"] = residentMb();
}
BENCHMARK(one_size_loop)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);

void size_changing_loop(benchmark::State &state) {
    check(ql_device_gc(), state);
    imagePass(kFrames[0], 2, state);
    for (auto _ : state)
        for (const auto &dims : kFrames)
            for (int frame = 0; frame < kFramesPerSize; ++frame) imagePass(dims, 2, state);
    state.counters["rss_mb"] = residentMb();
}
BENCHMARK(size_changing_loop)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);

void host_one_size_loop(benchmark::State &state) {
    const size_t n = elements(kImage);
    std::vector<float> r[4] = {std::vector<float>(n), std::vector<float>(n), std::vector<float>(n),
                               std::vector<float>(n)};
    for (auto _ : state) hostPass(n, 4, r);
}
BENCHMARK(host_one_size_loop)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);

void host_size_changing_loop(benchmark::State &state) {
    size_t most = 0;
    for (const auto &dims : kFrames) most = std::max(most, elements(dims));
    std::vector<float> r[4] = {std::vector<float>(most), std::vector<float>(most), {}, {}};
    for (auto _ : state)
        for (const auto &dims : kFrames)
            for (int frame = 0; frame < kFramesPerSize; ++frame) hostPass(elements(dims), 2, r);
}
BENCHMARK(host_size_changing_loop)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);

constexpr int kNewSizePasses = 1000;

// The elements of the passes of the run-th run over new sizes: multiples of
// 256 elements (1 KiB, the manager's rounding step), k x 256 for k = 4 j +
// run % 4 and j = 1 ... kNewSizePasses shuffled, so that four runs never
// meet a size twice.
std::vector<dim_t> newSizes(int run) {
    std::vector<dim_t> n;
    for (dim_t j = 1; j <= kNewSizePasses; j++) n.push_back((4 * j + run % 4) * 256);
    std::shuffle(n.begin(), n.end(), std::mt19937(20270102));
    return n;
}

// One pass at n elements: uploads a and b, then a + b, a * b and their
// difference, evaluated, waited for and released.
void newSizePass(dim_t n, benchmark::State &state) {
    ql_array a = nullptr, b = nullptr, r[3] = {nullptr, nullptr, nullptr};
    const float *host = hostImage().data();
    check(ql_create_array(&a, host, 1, &n, f32), state);
    check(ql_create_array(&b, host + 1, 1, &n, f32), state);
    check(ql_add(&r[0], a, b, false), state);
    check(ql_mul(&r[1], a, b, false), state);
    check(ql_eval(r[0]), state);
    check(ql_eval(r[1]), state);
    check(ql_sub(&r[2], r[0], r[1], false), state);
    check(ql_eval(r[2]), state);
    check(ql_sync(-1), state);
    ql_release_array(a);
    ql_release_array(b);
    for (ql_array x : r) ql_release_array(x);
}

long pageFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

void host_new_sizes_loop(benchmark::State &state) {
    static int run = 0;
    const std::vector<dim_t> sizes = newSizes(run++);
    const size_t most = size_t(*std::max_element(sizes.begin(), sizes.end()));
    std::vector<float> sum(most), product(most), difference(most);
    const float *a = hostImage().data(), *b = a + 1;
    for (auto _ : state)
        for (dim_t n : sizes) {
            for (size_t i = 0; i < size_t(n); ++i) {
                sum[i] = a[i] + b[i];
                product[i] = a[i] * b[i];
                difference[i] = sum[i] - product[i];
            }
            benchmark::DoNotOptimize(difference.data());
            benchmark::ClobberMemory();
        }
}
BENCHMARK(host_new_sizes_loop)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3);

void new_sizes_loop(benchmark::State &state) {
    static int run = 0;
    check(ql_device_gc(), state);
    newSizePass(100, state);  // compiles the kernels outside the timing
    const std::vector<dim_t> sizes = newSizes(run++);
    const long faults = pageFaults();
    for (auto _ : state)
        for (dim_t n : sizes) newSizePass(n, state);
    state.counters["faults"] = double(pageFaults() - faults) / double(sizes.size());
    state.counters["rss_mb"] = residentMb();
    state.counters["peak_mb"] = peakResidentMb();
}
BENCHMARK(new_sizes_loop)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3);

}  // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    qlbench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto &t = reporter.seconds;
    for (const char *name : {"one_size_loop", "size_changing_loop", "new_sizes_loop"}) {
        const auto it = t.find(name);
        const auto ref = t.find(std::string("host_") + name);
        if (it == t.end()) continue;
        std::printf("%-20s %9.2f ms", name, it->second * 1e3);
        if (ref != t.end())
            std::printf("  %6.2f x the host loop (%.2f ms)", it->second / ref->second,
                        ref->second * 1e3);
        std::printf("\n");
    }
    return 0;
}
