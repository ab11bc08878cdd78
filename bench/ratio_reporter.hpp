// A console reporter that keeps the best mean real time of each benchmark,
// so a benchmark's main can print the ratio against its reference measured in
// the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace qlbench {

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    std::map<std::string, double> seconds;
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs) {
            if (run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
            const double t = run.real_accumulated_time / double(run.iterations);
            auto it = seconds.find(run.run_name.function_name);
            if (it == seconds.end() || t < it->second) seconds[run.run_name.function_name] = t;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace qlbench
