// What both benchmark binaries share: every benchmark repeated, the
// repetitions of all of them interleaved at random so that the things
// compared take turns on a machine others share, and each repetition's
// time kept so that two benchmarks can be compared repetition by
// repetition.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace bench {

// Starts the library with `repetitions` interleaved repetitions, unless
// the command line says otherwise.
inline void InitializeRepeated(int argc, char** argv, int repetitions) {
  std::vector<char*> arguments(argv, argv + argc);
  std::string repeated = "--benchmark_repetitions=" + std::to_string(repetitions);
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  arguments.insert(arguments.begin() + 1, {repeated.data(), interleave.data()});
  int count = static_cast<int>(arguments.size());
  benchmark::Initialize(&count, arguments.data());
}

// Prints as usual and keeps every repetition's time per iteration in
// nanoseconds, by benchmark name (with "/argument" for one that has one).
class RepeatedRuns : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration) {
        const double scale = run.time_unit == benchmark::kMicrosecond ? 1000.0 : 1.0;
        const std::string name =
            run.run_name.function_name + (run.run_name.args.empty() ? std::string() : "/" + run.run_name.args);
        nanoseconds_[name].push_back(run.GetAdjustedRealTime() * scale);
      }
    }
  }

  // The median time of a benchmark; 0 when it did not run.
  double Nanoseconds(const std::string& name) const {
    const auto found = nanoseconds_.find(name);
    return found == nanoseconds_.end() ? 0.0 : Median(found->second);
  }

  // The ratio of two benchmarks, repetition by repetition: its median,
  // lowest and highest, and how many repetitions; false when either did
  // not run.
  bool Ratio(const std::string& what, const std::string& over, double* median, double* lowest, double* highest,
             std::size_t* count) const {
    const auto a = nanoseconds_.find(what);
    const auto b = nanoseconds_.find(over);
    if (a == nanoseconds_.end() || b == nanoseconds_.end()) {
      return false;
    }
    std::vector<double> ratios;
    for (std::size_t i = 0; i < std::min(a->second.size(), b->second.size()); ++i) {
      ratios.push_back(a->second[i] / b->second[i]);
    }
    std::sort(ratios.begin(), ratios.end());
    *median = Median(ratios);
    *lowest = ratios.front();
    *highest = ratios.back();
    *count = ratios.size();
    return true;
  }

 private:
  static double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
  }

  std::map<std::string, std::vector<double>> nanoseconds_;
};

}  // namespace bench
