// The way through the layer of the read benchmarks: the task "BENCH" is
// started, a first read opens the line (or connects to the unit) and
// starts the manager's work, then each iteration reads one register
// state.range(0) times through plccmd, plclink and the manager. The
// figures of the caller, the manager and the simulator are reported per
// read (process_figures.h). Header only, for benchmark programs.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/endpoint.h"
#include "plccmd/word_commands.h"
#include "plclink/codes.h"
#include "plclink/task_lifecycle.h"
#include "process_cpu.h"
#include "process_figures.h"

namespace e2e {

inline void read_through_layer(benchmark::State& state, int station, int data_register,
                               std::optional<int> simulator) {
  constexpr std::int16_t kNoBank = -1;
  auto window = platform::LivenessToken::create();
  plclink::OpenRecord record{};
  if (!window || QorFileOpen(&record, "BENCH") != 0 ||
      QorStart(window.value()->id(), &record) != 0) {
    state.SkipWithError("the task did not start");
    return;
  }
  const auto read = [&](std::int16_t& word) {
    return QorWrdRead(&record, static_cast<std::int16_t>(station), plclink::kDeviceDT,
                      static_cast<std::int16_t>(data_register), kNoBank, 1, &word) == 0;
  };
  std::int16_t word = 0;
  const std::optional<int> manager =
      find_child("commmanager", "-" + std::to_string(record.manager_index));
  if (!manager || !read(word)) {
    state.SkipWithError(manager ? "the first read failed" : "no manager process");
    QorClose(&record);
    return;
  }
  const ProcessFigures figures(manager, simulator);
  for (auto _ : state) {
    for (std::int64_t i = 0; i < state.range(0); ++i) {
      if (!read(word)) {
        state.SkipWithError("a read failed");
        break;
      }
    }
  }
  figures.report(state, state.iterations() * state.range(0));
  benchmark::DoNotOptimize(word);
  state.SetItemsProcessed(state.iterations() * state.range(0));
  QorClose(&record);
}

}  // namespace e2e
