// TAVRO's collection of N word cells of station 1 (64, 256 and 1024, either
// consecutive or in runs of 8 with gaps of 8), run in this process with no
// loop timers over the real plctools, the manager program and the simulator,
// and published through sheetlink to its spreadsheet half; against the same
// registers read with one QorReadNew per run of wanted registers.
//
// Two lines: 115200 baud, and 9600 baud that keeps a serial line's pace
// (plcsim --line-time). For each run:
//   line_ms     the line time of the frames of one pass (every byte either
//               way at the baud rate, 8N1)
//   line_ratio  the time per pass / line_ms (the layer's time against the
//               line's)
//   frames      request frames per pass
// The last lines give the collection's time per pass against the direct
// reads' for each run.
//
//   taskset -c 2-3 tavro_collection_benchmark [benchmark options]
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "benchmark_start.h"
#include "collection_run.h"
#include "plccmd/word_commands.h"
#include "plclink/codes.h"
#include "plcsim/line_time.h"
#include "plcsim/simulator_process.h"
#include "private_install.h"
#include "private_world.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::nanoseconds;

constexpr std::int16_t kStation = 1;
constexpr std::int16_t kNoBank = -1;
constexpr std::int16_t kNoProgress = 0;

struct Line {
  std::uint32_t baud;
  e2e::SerialPort port;
  bool line_time;
};
constexpr Line kLines[] = {{115200, {1, 7}, false}, {9600, {2, 3}, true}};

std::map<std::uint32_t, plcsim::SimulatorProcess> g_simulators;
std::filesystem::path g_install;
std::filesystem::path g_root;

const Line* line_at(std::int64_t baud) {
  for (const Line& line : kLines) {
    if (line.baud == baud) return &line;
  }
  return nullptr;
}

struct Crossed {
  std::size_t bytes = 0;
  std::size_t requests = 0;
};

std::size_t log_size(const plcsim::SimulatorProcess& sim) {
  auto log = sim.frame_log();
  return log ? log->size() : 0;
}

Crossed crossed_since(const plcsim::SimulatorProcess& sim, std::size_t from) {
  Crossed crossed;
  auto log = sim.frame_log();
  if (!log) return crossed;
  for (std::size_t i = from; i < log->size(); ++i) {
    const plcsim::LogEntry& entry = (*log)[i];
    crossed.bytes += entry.header.size() + entry.text.size();
    if (entry.direction == plcsim::Direction::received) ++crossed.requests;
  }
  return crossed;
}

void report(benchmark::State& state, const Line& line, nanoseconds took, const Crossed& crossed) {
  const double passes = static_cast<double>(state.iterations());
  const double line_ms =
      std::chrono::duration<double, std::milli>(plcsim::line_time(crossed.bytes, line.baud, plcsim::LineFormat{}))
          .count() /
      passes;
  const double took_ms = std::chrono::duration<double, std::milli>(took).count() / passes;
  state.counters["line_ms"] = line_ms;
  state.counters["line_ratio"] = line_ms > 0 ? took_ms / line_ms : 0;
  state.counters["frames"] = static_cast<double>(crossed.requests) / passes;
}

std::filesystem::path fresh_folder(const std::string& name) {
  static int n = 0;
  const std::filesystem::path folder = g_root / (name + std::to_string(++n));
  std::filesystem::create_directories(folder);
  return folder;
}

void Collection(benchmark::State& state) {
  const Line* line = line_at(state.range(2));
  if (line == nullptr || g_simulators.count(line->baud) == 0) {
    state.SkipWithError("no such line");
    return;
  }
  const std::vector<int> registers = e2e::cell_registers(static_cast<int>(state.range(0)), state.range(1) != 0);
  std::string why;
  auto run = e2e::CollectionRun::start(g_install, fresh_folder("work"), registers, why, line->port);
  if (!run || !run->pass()) {
    state.SkipWithError(run ? "the first pass failed" : why.c_str());
    return;
  }
  const plcsim::SimulatorProcess& sim = g_simulators.at(line->baud);
  const std::size_t logged = log_size(sim);
  const Clock::time_point began = Clock::now();
  for (auto _ : state) {
    if (!run->pass()) {
      state.SkipWithError("a pass failed");
      return;
    }
  }
  report(state, *line, Clock::now() - began, crossed_since(sim, logged));
}

void DirectReads(benchmark::State& state) {
  const Line* line = line_at(state.range(2));
  if (line == nullptr || g_simulators.count(line->baud) == 0) {
    state.SkipWithError("no such line");
    return;
  }
  const std::vector<int> registers = e2e::cell_registers(static_cast<int>(state.range(0)), state.range(1) != 0);
  const auto runs = e2e::runs_of(registers);
  std::string why;
  // The program's task, started as TAVRO starts it; its collection stays idle.
  auto run = e2e::CollectionRun::start(g_install, fresh_folder("work"), registers, why, line->port);
  if (!run) {
    state.SkipWithError(why.c_str());
    return;
  }
  std::vector<std::int16_t> buffer(registers.size());
  auto read = [&] {
    for (const auto& [first, count] : runs) {
      if (QorReadNew(&run->task(), kStation, plclink::kDeviceDT, static_cast<std::int16_t>(first), kNoBank,
                     static_cast<std::int16_t>(count), buffer.data(), kNoProgress) != 0) {
        return false;
      }
    }
    return true;
  };
  if (!read()) {
    state.SkipWithError("the first read failed");
    return;
  }
  const plcsim::SimulatorProcess& sim = g_simulators.at(line->baud);
  const std::size_t logged = log_size(sim);
  const Clock::time_point began = Clock::now();
  for (auto _ : state) {
    if (!read()) {
      state.SkipWithError("a read failed");
      return;
    }
  }
  benchmark::DoNotOptimize(buffer.data());
  report(state, *line, Clock::now() - began, crossed_since(sim, logged));
}

void CellsAndLines(benchmark::internal::Benchmark* b) {
  for (const Line& line : kLines) {
    for (int consecutive : {1, 0}) {
      for (int cells : {64, 256, 1024}) b->Args({cells, consecutive, line.baud});
    }
  }
}

BENCHMARK(Collection)->Apply(CellsAndLines)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(DirectReads)->Apply(CellsAndLines)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The console output, then the collection's time per pass against the
// direct reads' for every run.
class CollectionReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred || run.iterations == 0) continue;
      const std::string name = run.benchmark_name();
      const std::size_t slash = name.find('/');
      if (slash == std::string::npos) continue;
      times_[name.substr(slash)][name.substr(0, slash)] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\ncells/consecutive/baud   collection ms   direct ms   collection / direct\n");
    for (const auto& [args, times] : times_) {
      const auto collection = times.find("Collection");
      const auto direct = times.find("DirectReads");
      if (collection == times.end() || direct == times.end() || direct->second <= 0) continue;
      std::printf("%-24s %13.2f %11.2f %10.2fx\n", args.c_str(), collection->second, direct->second,
                  collection->second / direct->second);
    }
  }

 private:
  std::map<std::string, std::map<std::string, double>> times_;
};

}  // namespace

int main(int argc, char** argv) {
  if (const auto code = bench::start(
          argc, argv, "tavro_collection_benchmark",
          "TAVRO's collection of 64 to 1024 word cells over the manager and the\n"
          "simulator at 115200 and 9600 baud, against the same registers read directly.")) {
    return *code;
  }
  const e2e::PrivateWorld world = e2e::use_private_world();
  if (!world.ok()) {
    std::fprintf(stderr, "no private folders for the benchmark\n");
    return 1;
  }
  g_root = world.root;
  g_install = world.root / "install";
  e2e::install_privately(g_install, "");
  for (const Line& line : kLines) {
    std::vector<std::string> args = {"--pty", "--baud", std::to_string(line.baud)};
    if (line.line_time) args.push_back("--line-time");
    auto sim = plcsim::SimulatorProcess::start(args, 10000, g_install / "plcsim");
    if (!sim) {
      std::fprintf(stderr, "the simulator did not start: %s\n", sim.error().message.c_str());
      return 1;
    }
    e2e::point_com_port(line.port.com, sim->pty_path());
    g_simulators.emplace(line.baud, std::move(*sim));
  }
  CollectionReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  g_simulators.clear();
  e2e::remove_private_world(world);
  return 0;
}
