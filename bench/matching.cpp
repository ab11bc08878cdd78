// Descriptor matching of one library next to a direct host search that
// computes the same result (one thread), both timed in each iteration of one
// run: Hamming matching of 10 000 query against 10 000 training descriptors
// of 256 bits (eight u32 words each), one nearest match per query. The
// counter host_per_device is the host search's time over the library's
// (above 1: the library is faster). ScaledMatchAgainstPlain times LSAD and
// LSSD template matching against SAD of the same images.
// Built once per backend.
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

// A side x side image of type, from a scrambled sequence of values 0 to
// 250.
ql_array image(dim_t side, ql_dtype type, unsigned seed, benchmark::State &state) {
    std::vector<float> v(size_t(side * side));
    for (float &x : v) {
        seed = seed * 1103515245u + 12345u;
        x = float((seed >> 8) % 251);
    }
    const dim_t dims[2] = {side, side};
    ql_array f = nullptr, out = nullptr;
    check(ql_create_array(&f, v.data(), 2, dims, f32), state);
    check(ql_cast(&out, f, type), state);
    ql_release_array(f);
    return out;
}

// LSAD (argument 0) or LSSD (1) of a side x side image against a tside x
// tside template, of u8 (argument 0) or f32 (1) values, against SAD of the
// same images in the same run (scaled_to_plain: the scaled measure's time
// over the plain one's; scaled_us and plain_us each call's microseconds).
// 64 x 64 against 8 x 8: a call costs its launch and wait, so a round trip
// for the scale (the template's mean read to the host) would show; 128 x
// 128 against 21 x 21: the work per template element and window shows.
void ScaledMatchAgainstPlain(benchmark::State &state, dim_t side, dim_t tside) {
    const ql_match_type scaled = state.range(0) == 0 ? QL_LSAD : QL_LSSD;
    const ql_dtype type = state.range(1) == 0 ? u8 : f32;
    ql_array s = image(side, type, 1, state), t = image(tside, type, 2, state);
    const auto match = [&](ql_match_type m) {
        const Clock::time_point start = Clock::now();
        ql_array out = nullptr;
        check(ql_match_template(&out, s, t, m), state);
        check(ql_sync(-1), state);
        const double sec = qlbench::seconds(start, Clock::now());
        if (out) ql_release_array(out);
        return sec;
    };
    match(scaled);  // builds the programs
    match(QL_SAD);
    double scaledSec = 0, plainSec = 0;
    for (auto _ : state) {
        plainSec += match(QL_SAD);
        const double sec = match(scaled);
        scaledSec += sec;
        state.SetIterationTime(sec);
    }
    const double iterations = double(state.iterations());
    state.counters["scaled_to_plain"] = scaledSec / plainSec;
    state.counters["scaled_us"] = 1e6 * scaledSec / iterations;
    state.counters["plain_us"] = 1e6 * plainSec / iterations;
    ql_release_array(s);
    ql_release_array(t);
}

BENCHMARK_CAPTURE(ScaledMatchAgainstPlain, small, 64, 8)
    ->Name("scaled_match_64x64_8x8")
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->Iterations(500);

BENCHMARK_CAPTURE(ScaledMatchAgainstPlain, large_template, 128, 21)
    ->Name("scaled_match_128x128_21x21")
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->Iterations(20);

BENCHMARK(HammingAgainstHostSearch)
    ->Name("hamming_10000x10000_256_bit")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
