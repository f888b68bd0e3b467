// The cost of the communication layer: N register reads by a caller
// through the command library, the core library and the manager program,
// against the same N
// exchanges written straight to the simulator's pseudo-terminal. Both talk
// to one simulator running as a program of its own; the last line shows
// the ratio of the two. Each also shows, per read, the processor time of the
// calling process and, through the layer, of the manager, and how often the
// caller, the manager and the simulator were woken (process_figures.h).
//
//   register_read_benchmark [benchmark options]
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "benchmark_start.h"
#include "layer_reads.h"
#include "platform/endpoint.h"
#include "platform/folders.h"
#include "platform/serial.h"
#include "plccmd/word_commands.h"
#include "plclink/codes.h"
#include "plclink/task_lifecycle.h"
#include "plcsim/simulator_process.h"
#include "private_install.h"
#include "private_world.h"
#include "process_figures.h"
#include "ratio_reporter.h"

namespace {

constexpr int kStation = 1;
constexpr int kRegister = 100;
constexpr const char* kSettings = "[SOFTNAME]\r\nBENCH=101\r\n";
// The read frame of one register with its check code, and the end of its reply.
constexpr std::string_view kReadFrame =
    "%01#RDD0010000100"
    "55\r";
constexpr char kFrameEnd = '\r';

constexpr const char* kLayerName = "ThroughPlclinkAndManager";
constexpr const char* kDirectName = "DirectOnThePseudoTerminal";

std::filesystem::path g_line;
int g_simulator = 0;

void ThroughPlclinkAndManager(benchmark::State& state) {
  e2e::read_through_layer(state, kStation, kRegister, g_simulator);
}

void DirectOnThePseudoTerminal(benchmark::State& state) {
  auto port = platform::SerialPort::open_path(g_line);
  if (!port || !port->configure({})) {
    state.SkipWithError("the pseudo-terminal did not open");
    return;
  }
  std::array<std::byte, 256> buffer;
  const e2e::ProcessFigures figures(std::nullopt, g_simulator);
  for (auto _ : state) {
    for (std::int64_t i = 0; i < state.range(0); ++i) {
      (void)port->flush_input();
      if (!port->write(kReadFrame)) {
        state.SkipWithError("a write failed");
        break;
      }
      bool done = false;
      while (!done) {
        auto read = port->read(buffer, 1000);
        if (!read || read->bytes == 0) {
          state.SkipWithError("no reply");
          break;
        }
        for (std::size_t b = 0; b < read->bytes; ++b) {
          if (static_cast<char>(buffer[b]) == kFrameEnd) done = true;
        }
      }
      if (!done) break;
    }
  }
  figures.report(state, state.iterations() * state.range(0));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(ThroughPlclinkAndManager)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DirectOnThePseudoTerminal)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (const auto code =
          bench::start(argc, argv, "register_read_benchmark",
                       "Reads of one register through plccmd, plclink and the manager against the\n"
                       "same frames written straight to the simulator's pseudo-terminal.")) {
    return *code;
  }
  const e2e::PrivateWorld world = e2e::use_private_world();
  if (!world.ok()) {
    std::fprintf(stderr, "no temporary folder\n");
    return 1;
  }
  e2e::install_privately(world.root / "install", kSettings);
  int exit_code = 0;
  {
    auto simulator = plcsim::SimulatorProcess::start({"--pty"});
    if (!simulator) {
      std::fprintf(stderr, "the simulator did not start: %s\n", simulator.error().message.c_str());
      exit_code = 1;
    } else {
      g_line = simulator->pty_path();
      g_simulator = simulator->process().pid();
      e2e::point_com_port(1, g_line);
      e2e::RatioReporter reporter(kLayerName, kDirectName, "layer / direct");
      benchmark::RunSpecifiedBenchmarks(&reporter);
    }
  }
  benchmark::Shutdown();
  e2e::remove_private_world(world);
  return exit_code;
}
