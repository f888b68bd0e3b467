// The console output of a benchmark that compares two ways of doing the
// same work in one run, and the ratio of the two at the end:
//   "<first> / <second>: 1.23x"
// With repetitions, the median of each speaks for it. Header only: it is
// for benchmark programs, which link the benchmark library.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Runs whose names begin with `first` and `second`; `label` names the
  // ratio in the last line.
  RatioReporter(std::string first, std::string second, std::string label)
      : first_name_(std::move(first)), second_name_(std::move(second)), label_(std::move(label)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred || run.iterations == 0) continue;
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      const std::string name = run.benchmark_name();
      const double per_iteration = run.GetAdjustedRealTime();
      if (name.rfind(first_name_, 0) == 0) first_ = per_iteration;
      if (name.rfind(second_name_, 0) == 0) second_ = per_iteration;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    if (first_ > 0 && second_ > 0) std::printf("%s: %.2fx\n", label_.c_str(), first_ / second_);
  }

 private:
  std::string first_name_;
  std::string second_name_;
  std::string label_;
  double first_ = 0;
  double second_ = 0;
};

}  // namespace e2e
