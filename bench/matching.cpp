// Descriptor matching of one library next to a direct host search that
// computes the same result (one thread), both timed in each iteration of one
// run: Hamming matching of 10 000 query against 10 000 training descriptors
// of 256 bits (eight u32 words each), one nearest match per query. The
// counter host_per_device is the host search's time over the library's
// (above 1: the library is faster). Built once per backend.
#include "bench_util.hpp"
#include <quelor.h>

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

using qlbench::check;
using qlbench::Clock;

constexpr dim_t kWords = 8;
constexpr dim_t kCount = 10000;

std::vector<unsigned> descriptors(unsigned seed) {
    std::mt19937 gen(seed);
    std::vector<unsigned> v(size_t(kWords * kCount));
    for (auto &w : v) w = unsigned(gen());
    return v;
}

// Descriptors by column (kWords words each); the nearest training
// descriptor of every query, equal distances to the lower index.
void hostSearch(const std::vector<unsigned> &q, const std::vector<unsigned> &t,
                std::vector<unsigned> &idx, std::vector<unsigned> &dist) {
    for (dim_t i = 0; i < kCount; ++i) {
        unsigned best = ~0u, at = 0;
        const unsigned *a = &q[size_t(i * kWords)];
        for (dim_t j = 0; j < kCount; ++j) {
            const unsigned *b = &t[size_t(j * kWords)];
            unsigned d = 0;
            for (dim_t k = 0; k < kWords; ++k) d += unsigned(__builtin_popcount(a[k] ^ b[k]));
            if (d < best) {
                best = d;
                at = unsigned(j);
            }
        }
        idx[size_t(i)] = at;
        dist[size_t(i)] = best;
    }
}

void HammingAgainstHostSearch(benchmark::State &state) {
    const std::vector<unsigned> q = descriptors(1), t = descriptors(2);
    std::vector<unsigned> idx(static_cast<size_t>(kCount)), dist(static_cast<size_t>(kCount));
    const dim_t dims[2] = {kWords, kCount};
    ql_array hq = nullptr, ht = nullptr;
    check(ql_create_array(&hq, q.data(), 2, dims, u32), state);
    check(ql_create_array(&ht, t.data(), 2, dims, u32), state);
    const auto library = [&]() {
        const Clock::time_point start = Clock::now();
        ql_array i = nullptr, d = nullptr;
        check(ql_hamming_matcher(&i, &d, hq, ht, 0, 1), state);
        check(ql_sync(-1), state);
        const double s = qlbench::seconds(start, Clock::now());
        if (i) ql_release_array(i);
        if (d) ql_release_array(d);
        return s;
    };
    // Warm-up outside the timing: programs built, buffers in the cache.
    library();
    double libraryTotal = 0, hostTotal = 0;
    for (auto _ : state) {
        const double s = library();
        const Clock::time_point start = Clock::now();
        hostSearch(q, t, idx, dist);
        benchmark::DoNotOptimize(idx.data());
        hostTotal += qlbench::seconds(start, Clock::now());
        libraryTotal += s;
        state.SetIterationTime(s);
    }
    state.counters["host_per_device"] = hostTotal / libraryTotal;
    ql_release_array(hq);
    ql_release_array(ht);
}

BENCHMARK(HammingAgainstHostSearch)
    ->Name("hamming_10000x10000_256_bit")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
