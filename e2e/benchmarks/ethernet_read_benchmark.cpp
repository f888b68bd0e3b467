// The cost of the communication layer on an Ethernet unit: N register
// reads by a caller through the command library, the core library and the
// manager program over loopback TCP, against the same N exchanges (each
// frame in its header) sent straight to the simulator's socket. Both talk
// to one simulator running as a program of its own; the last line shows
// the ratio of the two. Each also shows, per read, the processor time of the
// calling process and, through the layer, of the manager, and how often the
// caller, the manager and the simulator were woken (process_figures.h).
//
//   ethernet_read_benchmark [benchmark options]
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <optional>
#include <string>

#include "benchmark_start.h"
#include "layer_reads.h"
#include "platform/endpoint.h"
#include "platform/socket.h"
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
// The read frame of one register with its check code and CR, and the
// header it travels in (unit station 1, computer station 64).
constexpr std::string_view kReadFrame =
    "%01#RDD0010000100"
    "55\r";
constexpr std::size_t kReplyHeaderSize = 12;
constexpr std::uint32_t kWaitMs = 1000;

constexpr const char* kLayerName = "ThroughPlclinkAndManager";
constexpr const char* kDirectName = "DirectOnTheSocket";

std::uint16_t g_unit_port = 0;
int g_simulator = 0;

std::string settings_text() {
  return "[SOFTNAME]\r\nBENCH=15\r\n"
         "[IPUNIT_BENCH]\r\nIPAUTO=0\r\nCOMP_IP=127.0.0.1\r\nCOMP_PORT=0\r\nCOMP_STATION=64\r\n"
         "PLC_IP=127.0.0.1\r\nPLC_PORT=" +
         std::to_string(g_unit_port) +
         "\r\nPLC_STATION=1\r\nHEADER=1\r\nIPUNIT_TIMEOUT=1\r\nCONTIME=5\r\n";
}

std::string framed_request() {
  std::string header(12, '\0');
  header[0] = 0x10;
  header[2] = static_cast<char>(kReadFrame.size());
  header[4] = 3;
  header[6] = 3;
  header[10] = kStation;
  header[11] = 64;
  return header + std::string(kReadFrame);
}

void ThroughPlclinkAndManager(benchmark::State& state) {
  e2e::read_through_layer(state, kStation, kRegister, g_simulator);
}

// One reply: its header, then its payload of the length the header gives.
bool read_reply(platform::TcpSocket& socket, std::array<std::byte, 512>& buffer) {
  std::size_t have = 0;
  std::size_t want = kReplyHeaderSize;
  while (have < want) {
    auto got = socket.receive(std::span(buffer).subspan(have), kWaitMs);
    if (!got || got->closed || got->bytes == 0) return false;
    have += got->bytes;
    if (want == kReplyHeaderSize && have >= 4) {
      const std::size_t payload = std::to_integer<std::size_t>(buffer[2]) |
                                  std::to_integer<std::size_t>(buffer[3]) << 8;
      want = kReplyHeaderSize + payload;
      if (want > buffer.size()) return false;
    }
  }
  return true;
}

void DirectOnTheSocket(benchmark::State& state) {
  auto socket = platform::TcpSocket::connect("127.0.0.1", g_unit_port, kWaitMs);
  if (!socket) {
    state.SkipWithError("no connection to the simulator");
    return;
  }
  const std::string request = framed_request();
  std::array<std::byte, 512> buffer;
  const e2e::ProcessFigures figures(std::nullopt, g_simulator);
  for (auto _ : state) {
    for (std::int64_t i = 0; i < state.range(0); ++i) {
      if (!socket->send_all(request, kWaitMs) || !read_reply(*socket, buffer)) {
        state.SkipWithError("no reply");
        break;
      }
    }
  }
  figures.report(state, state.iterations() * state.range(0));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(ThroughPlclinkAndManager)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DirectOnTheSocket)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (const auto code = bench::start(
          argc, argv, "ethernet_read_benchmark",
          "Reads of one register on an Ethernet unit through the layer over loopback\n"
          "TCP against the framed requests sent straight to the simulator's socket.")) {
    return *code;
  }
  const e2e::PrivateWorld world = e2e::use_private_world();
  if (!world.ok()) {
    std::fprintf(stderr, "no temporary folder\n");
    return 1;
  }
  int exit_code = 0;
  {
    auto simulator = plcsim::SimulatorProcess::start({"--tcp", "127.0.0.1:0"});
    if (!simulator) {
      std::fprintf(stderr, "the simulator did not start: %s\n", simulator.error().message.c_str());
      exit_code = 1;
    } else {
      g_unit_port = simulator->tcp_port();
      g_simulator = simulator->process().pid();
      e2e::install_privately(world.root / "install", settings_text());
      e2e::RatioReporter reporter(kLayerName, kDirectName, "layer / direct");
      benchmark::RunSpecifiedBenchmarks(&reporter);
    }
  }
  benchmark::Shutdown();
  e2e::remove_private_world(world);
  return exit_code;
}
