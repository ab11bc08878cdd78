// Loops that release all their buffers at the end of each pass, where the
// memory manager's cache of freed buffers decides what a pass costs:
//   one_size_loop       passes over a 2000 x 3000 x 3 f32 image: its upload
//                       and four element-wise results (about 360 MB of
//                       buffers), evaluated, waited for and released;
//   size_changing_loop  a video of 60 frames whose size changes every 10
//                       frames (720p, 1080p, 540p, 900p, 1440p, 1080p),
//                       each frame uploaded with two element-wise results;
// and their references measured in the same run, the same results as plain
// host loops into vectors made once (host_one_size_loop,
// host_size_changing_loop). Each library benchmark starts from an empty
// cache; its counter rss_mb is the process's resident memory after its last
// pass (a loop whose freed buffers are neither reused nor given back grows
// it pass after pass). After the run the ratios library / host loop are
// printed. Built once per backend library.
#include <quelor.h>
#include "bench_util.hpp"
#include "ratio_reporter.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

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

}  // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    qlbench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto &t = reporter.seconds;
    for (const char *name : {"one_size_loop", "size_changing_loop"}) {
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
