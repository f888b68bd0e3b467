// How a benchmark of the suite meets its command line, first thing in
// main, before it makes its world or starts a simulator:
//
//   if (const auto code = bench::start(argc, argv, "NAME", "What it compares.")) return *code;
//
// --help and -h print the usage on standard output and end with 0, as the
// suite's programs do (platform/program_help.h). Google Benchmark's own
// options (--benchmark_filter=REGEX, --benchmark_repetitions=N, ...,
// --v=N) go on to it; any other word prints the usage on standard error
// and ends with platform::kExitUsage, and nothing runs.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "platform/program_help.h"

namespace bench {

inline bool benchmark_option(std::string_view word) {
  return word.starts_with("--benchmark_") || word.starts_with("--v=");
}

// `what`: a sentence or two on what the benchmark measures.
inline std::optional<int> start(int& argc, char** argv, std::string_view name,
                                std::string_view what) {
  std::string usage = "usage: " + std::string(name) + " [--benchmark_OPTION=VALUE ...]\n";
  usage += what;
  usage +=
      "\nGoogle Benchmark's options choose, repeat and report its cases, as\n"
      "  --benchmark_filter=REGEX  --benchmark_repetitions=N  --benchmark_list_tests=true\n";
  const platform::ProgramHelp help{.name = name, .usage = usage, .takes = benchmark_option};
  if (const auto code = platform::answer_help(argc, argv, help)) return code;
  benchmark::Initialize(&argc, argv);
  // What Google Benchmark did not take: an option it does not know, or a
  // word that is no option.
  if (argc > 1) {
    std::fprintf(stderr, "%.*s: unknown argument %s\n%s", static_cast<int>(name.size()),
                 name.data(), argv[1], usage.c_str());
    return platform::kExitUsage;
  }
  return std::nullopt;
}

}  // namespace bench
