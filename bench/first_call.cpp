// The first call of a family in a new process, with the caches full: each
// iteration starts this program afresh as a child that makes a small input,
// times its first call of one family (a sum, a scan, a sort, a JIT
// expression, a median) and the same call once more in the same process.
// Reported, as medians over the children: the first call's time (first_ms,
// with the fastest and slowest child beside it) and its ratio to the repeat
// (first_to_repeat, 1 = no first-call cost). One child per family runs before
// the measured ones so that the caches are full. Built once per backend.
#include <quelor.h>
#include "bench_util.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

const char *const kFamilies[] = {"sum", "scan", "sort", "jit", "median"};
constexpr int kFamilyCount = 5;

// One call of the family on a, waited for.
bool callFamily(const std::string &family, ql_array a) {
    ql_array out = nullptr, other = nullptr;
    ql_err err = QL_SUCCESS;
    if (family == "sum") err = ql_sum(&out, a, 0);
    if (family == "scan") err = ql_accum(&out, a, 0);
    if (family == "sort") err = ql_sort(&out, a, 0, true);
    if (family == "median") err = ql_median(&out, a, 0);
    if (family == "jit") {
        err = ql_mul(&other, a, a, false);
        if (err == QL_SUCCESS) err = ql_add(&out, other, a, false);
        if (err == QL_SUCCESS) err = ql_eval(out);
    }
    if (err == QL_SUCCESS) err = ql_sync(-1);
    if (out) ql_release_array(out);
    if (other) ql_release_array(other);
    return err == QL_SUCCESS;
}

// The child: prints "first repeat" in milliseconds, or fails.
int child(const std::string &family) {
    std::vector<float> host(64 * 48);
    for (size_t i = 0; i < host.size(); i++) host[i] = float((i * 37) % 101);
    const dim_t dims[2] = {64, 48};
    ql_array a = nullptr;
    if (ql_create_array(&a, host.data(), 2, dims, f32) != QL_SUCCESS || ql_sync(-1) != QL_SUCCESS)
        return 1;
    const auto t0 = Clock::now();
    if (!callFamily(family, a)) return 1;
    const auto t1 = Clock::now();
    if (!callFamily(family, a)) return 1;
    const auto t2 = Clock::now();
    std::printf("%.6f %.6f\n", qlbench::seconds(t0, t1) * 1e3, qlbench::seconds(t1, t2) * 1e3);
    ql_release_array(a);
    return 0;
}

// Runs this program as a child for family; false when it fails.
bool runChild(const std::string &family, double &first, double &repeat) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        execl("/proc/self/exe", "first_call", "--child", family.c_str(),
              static_cast<char *>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::string text;
    char buf[256];
    ssize_t got;
    while ((got = read(fds[0], buf, sizeof buf)) > 0) text.append(buf, size_t(got));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
    return std::sscanf(text.c_str(), "%lf %lf", &first, &repeat) == 2;
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

void FirstCall(benchmark::State &state) {
    const std::string family = kFamilies[state.range(0)];
    double first = 0, repeat = 0;
    std::vector<double> firsts, repeats;
    if (!runChild(family, first, repeat)) {  // fills the caches
        state.SkipWithError("the child process failed");
        return;
    }
    for (auto _ : state) {
        if (!runChild(family, first, repeat)) {
            state.SkipWithError("the child process failed");
            return;
        }
        state.SetIterationTime(first / 1e3);
        firsts.push_back(first);
        repeats.push_back(repeat);
    }
    state.SetLabel(family);
    const double firstMedian = median(firsts), repeatMedian = median(repeats);
    state.counters["first_ms"] = firstMedian;
    state.counters["first_min_ms"] = *std::min_element(firsts.begin(), firsts.end());
    state.counters["first_max_ms"] = *std::max_element(firsts.begin(), firsts.end());
    state.counters["repeat_ms"] = repeatMedian;
    state.counters["first_to_repeat"] = repeatMedian > 0 ? firstMedian / repeatMedian : 0;
}

BENCHMARK(FirstCall)->DenseRange(0, kFamilyCount - 1)->Iterations(7)->UseManualTime();

}  // namespace

int main(int argc, char **argv) {
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0) return child(argv[2]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
