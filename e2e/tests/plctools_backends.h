// The two back ends of plctools as test fixtures: the real one (the
// command library through the manager program to the bundled simulator on
// a pseudo-terminal as COM1) and the in-memory one (plcsim's model without
// a line). Both expose the PLC model behind them, an open record and the
// pulse widths the tools waited.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/endpoint.h"
#include "plclink/records.h"
#include "plcsim/plc_model.h"
#include "plcsim/simulator.h"
#include "plctools/memory_tools.h"
#include "plctools/tools.h"

namespace e2e_test {

class CoreBackend {
 public:
  static constexpr bool kHasLine = true;
  void start();
  void stop();
  plcsim::PlcModel& model() { return sim_.model(); }
  plctools::Tools& tools() { return *tools_; }
  // A record of the program "E2E" on COM1, not yet open.
  plclink::OpenRecord record();
  std::uint32_t window() const { return window_->id(); }
  std::vector<std::uint32_t>& sleeps() { return sleeps_; }
  // Frames that reached the simulator.
  std::size_t frames();
  // Runs while the tools wait (a pulse).
  std::function<void()> on_sleep;

 private:
  plcsim::Simulator sim_{pty_only_options()};
  static plcsim::SimulatorOptions pty_only_options();
  std::unique_ptr<platform::LivenessToken> window_;
  std::unique_ptr<plctools::Tools> tools_;
  std::vector<std::uint32_t> sleeps_;
};

class MemoryBackend {
 public:
  static constexpr bool kHasLine = false;
  void start();
  void stop() {}
  plcsim::PlcModel& model() { return model_; }
  plctools::MemoryTools& tools() { return *tools_; }
  plclink::OpenRecord record() { return {}; }
  std::uint32_t window() const { return 1; }
  std::vector<std::uint32_t>& sleeps() { return sleeps_; }
  std::size_t frames() { return 0; }
  std::function<void()> on_sleep;

 private:
  plcsim::PlcModel model_;
  std::unique_ptr<plctools::MemoryTools> tools_;
  std::vector<std::uint32_t> sleeps_;
};

}  // namespace e2e_test
