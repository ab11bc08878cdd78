// What a call whose kernel runs at a work size the process has not launched
// it at costs beside one at a known size: ql_identity of 1 x 1 x d2 x d3,
// evaluated and waited for, whose launch has work-groups of one fixed size
// and d2 x d3 of them; every d2 and d3 whose product is at most 400, in a
// fixed shuffled order, as
//   new_sizes    each call at a size not launched at before in the process;
//   known_sizes  calls cycling over sizes already launched at.
// The work-group size stays one, so the platform makes the kernel's code
// for it once and the sizes differ only in the library's own bookkeeping
// and checks. After the run the ratio new / known is printed (1 = a new
// size costs what a known one does). Built once per backend library.
#include <quelor.h>
#include "bench_util.hpp"
#include "ratio_reporter.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <utility>
#include <vector>

namespace {

using qlbench::check;

constexpr dim_t kMostGroups = 400;
constexpr size_t kKnownSizes = 500;  // the sizes known_sizes cycles over
constexpr int kCallsPerRun = 300;
constexpr int kRuns = 5;

using Size = std::pair<dim_t, dim_t>;

// Every d2 x d3 of at most kMostGroups, shuffled with a fixed seed: the
// first kKnownSizes for known_sizes, the rest (more than kRuns *
// kCallsPerRun) for new_sizes, with the same spread of work.
const std::vector<Size> &sizes() {
    static const std::vector<Size> all = [] {
        std::vector<Size> list;
        for (dim_t a = 1; a <= kMostGroups; a++)
            for (dim_t b = 1; a * b <= kMostGroups; b++) list.emplace_back(a, b);
        std::shuffle(list.begin(), list.end(), std::mt19937(20270102));
        return list;
    }();
    return all;
}

void identityAt(const Size &s, benchmark::State &state) {
    const dim_t dims[4] = {1, 1, s.first, s.second};
    ql_array a = nullptr;
    check(ql_identity(&a, 4, dims, f32), state);
    check(ql_eval(a), state);
    check(ql_sync(-1), state);
    ql_release_array(a);
}

// Builds the kernel and runs it once, at a size of neither list.
void warm(benchmark::State &state) {
    static const bool done = [&] {
        identityAt({kMostGroups + 1, 1}, state);
        return true;
    }();
    (void)done;
}

void new_sizes(benchmark::State &state) {
    warm(state);
    static size_t next = kKnownSizes;
    for (auto _ : state) {
        if (next == sizes().size()) {
            state.SkipWithError("no new size left");
            break;
        }
        identityAt(sizes()[next++], state);
    }
}
BENCHMARK(new_sizes)->Unit(benchmark::kMicrosecond)->Iterations(kCallsPerRun)->Repetitions(kRuns);

void known_sizes(benchmark::State &state) {
    warm(state);
    static const bool known = [&] {
        for (size_t i = 0; i < kKnownSizes; i++) identityAt(sizes()[i], state);
        return true;
    }();
    (void)known;
    size_t next = 0;
    for (auto _ : state) {
        identityAt(sizes()[next], state);
        next = (next + 1) % kKnownSizes;
    }
}
BENCHMARK(known_sizes)->Unit(benchmark::kMicrosecond)->Iterations(kCallsPerRun)->Repetitions(kRuns);

}  // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    qlbench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto &t = reporter.seconds;
    const auto fresh = t.find("new_sizes"), known = t.find("known_sizes");
    if (fresh != t.end() && known != t.end())
        std::printf("a call at a new size %.2f us, at a known size %.2f us: %.3f x\n",
                    fresh->second * 1e6, known->second * 1e6, fresh->second / known->second);
    return 0;
}
