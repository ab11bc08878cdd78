// Several host threads of the user's, each creating, computing, evaluating,
// reading back and releasing arrays of its own, at once. Every value is
// checked against a host reference, and the device cache's figures return
// to where they were. QL_TEST_THREAD_SECONDS sets how long the threads run
// (default 3 s); the ThreadSanitizer configuration runs this test too.
#include "api_test_util.hpp"

#include <ql/arith.h>
#include <ql/data.h>
#include <ql/reduce.h>
#include <ql/shape.h>
#include <ql/sort.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using apitest::dtypeOf;
using apitest::Handle;
using qltest::lastError;

constexpr int kThreads = 8;

double runSeconds() {
    const char *text = std::getenv("QL_TEST_THREAD_SECONDS");
    const double seconds = text ? std::atof(text) : 0.0;
    return seconds > 0.0 ? seconds : 3.0;
}

// What one step reports: empty when every call succeeded and every value
// was right.
using Problem = std::string;

Problem failed(const char *call) { return std::string(call) + " failed: " + lastError(); }

// The calls of the function interface this thread made, printed at the end.
// A call that gives a handle counts twice: the handle's release follows
// when its owner goes out of scope.
thread_local long callCount = 0;

ql_err counted(ql_err code) {
    ++callCount;
    return code;
}

ql_err made(ql_err code) {
    callCount += code == QL_SUCCESS ? 2 : 1;
    return code;
}

template <typename T>
Problem create(Handle &out, const std::vector<T> &values, std::vector<dim_t> dims) {
    if (made(ql_create_array(out.out(), values.data(), static_cast<unsigned>(dims.size()),
                             dims.data(), dtypeOf<T>())) != QL_SUCCESS)
        return failed("ql_create_array");
    return {};
}

template <typename T>
Problem compare(ql_array arr, const std::vector<T> &expected, const char *what) {
    dim_t n = 0;
    if (counted(ql_get_elements(&n, arr)) != QL_SUCCESS) return failed("ql_get_elements");
    if (n != static_cast<dim_t>(expected.size()))
        return std::string(what) + ": " + std::to_string(n) + " elements";
    std::vector<T> got(expected.size());
    if (counted(ql_get_data_ptr(got.data(), arr)) != QL_SUCCESS) return failed("ql_get_data_ptr");
    for (size_t i = 0; i < got.size(); i++) {
        if (got[i] == expected[i]) continue;
        std::ostringstream s;
        s << what << ": element " << i << " is " << +got[i] << ", expected " << +expected[i];
        return s.str();
    }
    return {};
}

// (a + b) * a - b, fused into one kernel, evaluated, read back. The element
// type and the length vary with the thread, so threads build kernels while
// others launch theirs.
template <typename T>
Problem fused(int thread, int round) {
    const size_t n = 200 + 37 * static_cast<size_t>(thread) + static_cast<size_t>(round % 5);
    std::vector<T> a(n), b(n), expected(n);
    for (size_t i = 0; i < n; i++) {
        a[i] = static_cast<T>((i * 7 + static_cast<size_t>(thread)) % 50);
        b[i] = static_cast<T>((i + static_cast<size_t>(round)) % 9);
        expected[i] = static_cast<T>((a[i] + b[i]) * a[i] - b[i]);
    }
    Handle x, y, sum, product, out;
    Problem p = create(x, a, {static_cast<dim_t>(n)});
    if (p.empty()) p = create(y, b, {static_cast<dim_t>(n)});
    if (!p.empty()) return p;
    if (made(ql_add(sum.out(), x, y, false)) != QL_SUCCESS) return failed("ql_add");
    if (made(ql_mul(product.out(), sum, x, false)) != QL_SUCCESS) return failed("ql_mul");
    if (made(ql_sub(out.out(), product, y, false)) != QL_SUCCESS) return failed("ql_sub");
    if (counted(ql_eval(out)) != QL_SUCCESS) return failed("ql_eval");
    return compare(out, expected, "(a + b) * a - b");
}

// A transpose (a precompiled kernel) and the column sums of the result.
Problem transposeAndSum(int thread, int round) {
    const dim_t rows = 17 + thread, cols = 9 + round % 4;
    std::vector<int> in(static_cast<size_t>(rows * cols));
    for (size_t i = 0; i < in.size(); i++) in[i] = static_cast<int>((i * 13 + thread) % 101) - 50;
    std::vector<int> transposed(in.size()), sums(static_cast<size_t>(rows), 0);
    for (dim_t r = 0; r < rows; r++)
        for (dim_t c = 0; c < cols; c++) {
            const int v = in[static_cast<size_t>(c * rows + r)];
            transposed[static_cast<size_t>(r * cols + c)] = v;
            sums[static_cast<size_t>(r)] += v;
        }
    Handle a, t, s;
    Problem p = create(a, in, {rows, cols});
    if (!p.empty()) return p;
    if (made(ql_transpose(t.out(), a, false)) != QL_SUCCESS) return failed("ql_transpose");
    p = compare(t, transposed, "transpose");
    if (!p.empty()) return p;
    if (made(ql_sum(s.out(), t, 0)) != QL_SUCCESS) return failed("ql_sum");
    return compare(s, sums, "column sums");
}

// A sort of a shuffled ramp back into the ramp (the lengths are primes, so
// stepping by 7 visits every element once).
Problem sortRamp(int thread, int round) {
    static const size_t primes[] = {307, 311, 313, 317, 331, 337, 347, 349};
    const size_t n = primes[thread % 8];
    std::vector<float> ramp(n), shuffled(n);
    for (size_t i = 0; i < n; i++) ramp[i] = static_cast<float>(i) - 100.0f;
    for (size_t i = 0; i < n; i++) shuffled[i] = ramp[(i * 7 + static_cast<size_t>(round)) % n];
    Handle in, sorted;
    Problem p = create(in, shuffled, {static_cast<dim_t>(n)});
    if (!p.empty()) return p;
    if (made(ql_sort(sorted.out(), in, 0, true)) != QL_SUCCESS) return failed("ql_sort");
    return compare(sorted, ramp, "sort");
}

// Uniform random values from the library's generator, which every thread
// draws from: each must lie in [0, 1).
Problem uniform(int thread, int) {
    const dim_t n = 500 + thread;
    Handle r;
    if (made(ql_randu(r.out(), 1, &n, f32)) != QL_SUCCESS) return failed("ql_randu");
    std::vector<float> got(static_cast<size_t>(n));
    if (counted(ql_get_data_ptr(got.data(), r)) != QL_SUCCESS) return failed("ql_get_data_ptr");
    for (size_t i = 0; i < got.size(); i++)
        if (!(got[i] >= 0.0f && got[i] < 1.0f))
            return "randu: element " + std::to_string(i) + " is " + std::to_string(got[i]);
    return {};
}

using Step = std::function<Problem(int thread, int round)>;

struct NamedStep {
    const char *name;
    Step run;
};

const std::vector<NamedStep> &steps() {
    static const std::vector<NamedStep> all = {
        {"fused f32", fused<float>},
        {"fused s32", fused<int>},
        {"fused f64", fused<double>},
        {"fused u16", fused<unsigned short>},
        {"transpose and sum", transposeAndSum},
        {"sort", sortRamp},
        {"randu", uniform},
    };
    return all;
}

// What one thread did: its rounds (each runs every step once) and calls.
struct Tally {
    long rounds = 0, calls = 0;
};

// Runs the steps in a rotating order until the deadline; the first problem,
// named by thread, round and step, or an empty text.
std::string work(int thread, std::chrono::steady_clock::time_point deadline, Tally &tally) {
    const std::vector<NamedStep> &all = steps();
    callCount = 0;
    for (int round = 0; round == 0 || std::chrono::steady_clock::now() < deadline; round++) {
        for (size_t k = 0; k < all.size(); k++) {
            const NamedStep &step = all[(k + static_cast<size_t>(thread)) % all.size()];
            const Problem p = step.run(thread, round);
            if (!p.empty())
                return "thread " + std::to_string(thread) + ", round " + std::to_string(round) +
                       ", " + step.name + ": " + p;
        }
        tally.rounds = round + 1;
        tally.calls = callCount;
    }
    return {};
}

TEST(HostThreads, EightThreadsEachWorkOnTheirOwnArrays) {
    // The generator's state lives as long as the device: made before the
    // figures are taken.
    ASSERT_EQ(uniform(0, 0), "");
    const qltest::Usage before = qltest::usage();
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(runSeconds()));
    std::vector<std::string> problems(kThreads);
    std::vector<Tally> tallies(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++)
        threads.emplace_back(
            [&problems, &tallies, t, deadline] { problems[t] = work(t, deadline, tallies[t]); });
    for (std::thread &t : threads) t.join();
    for (int t = 0; t < kThreads; t++) EXPECT_EQ(problems[t], "") << "thread " << t;

    long rounds = 0, calls = 0, fewest = tallies[0].rounds, most = tallies[0].rounds;
    for (const Tally &t : tallies) {
        rounds += t.rounds;
        calls += t.calls;
        fewest = std::min(fewest, t.rounds);
        most = std::max(most, t.rounds);
    }
    std::printf(
        "host threads: %d threads made %ld calls of the function interface in %ld "
        "rounds (%ld to %ld per thread)\n",
        kThreads, calls, rounds, fewest, most);

    // Every buffer the threads took is back in the cache.
    const qltest::Usage after = qltest::usage();
    EXPECT_EQ(after.lockBuffers, before.lockBuffers) << before << " then " << after;
    EXPECT_EQ(after.lockBytes, before.lockBytes) << before << " then " << after;
}

}  // namespace
