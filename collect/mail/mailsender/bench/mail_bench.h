// What the mail manager's benchmarks share: the size and bytes of their
// big attachment, and the run of a benchmark program in the tests'
// private environment.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <random>
#include <string>
#include <string_view>

#include "benchmark_start.h"
#include "testsupport/environment.h"

namespace mailsender_bench {

inline constexpr std::size_t kAttachmentBytes = 10 * 1024 * 1024;

// `size` bytes that do not compress, the same in every run.
inline std::string random_bytes(std::size_t size) {
  std::string bytes(size, '\0');
  std::mt19937 gen(1);
  for (char& c : bytes) c = static_cast<char>(gen());
  return bytes;
}

inline int run_benchmarks(int argc, char** argv, std::string_view name, std::string_view what) {
  if (const auto code = bench::start(argc, argv, name, what)) return *code;
  testsupport::set_up_test_environment();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  testsupport::tear_down_test_environment();
  return 0;
}

}  // namespace mailsender_bench
